// Network files for the tests, written as the format says (independently of the loader).
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace nettest {

// Builds a whole network file in memory from a seed, so a test can have valid weights without
// training any. networkFile draws a payload, hashes it into a header, and file joins magic, header
// length, header and weights; writeFile puts the bytes on disk. Numbers are stored low byte first.
// The ranges here bound the random draws.
struct Ranges {
    int ftWeight = 40;  // |ftWeights| at most this
    int ftBiasMin = 0, ftBiasMax = 100;
    int outWeight = 127;
};

// A negative value wraps to two's complement: -2 becomes 0xFFFE and is stored as FE FF.
inline void putU16(std::vector<uint8_t>& out, int v) {
    const auto u = static_cast<uint16_t>(v);
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
}
inline void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 64-bit FNV-1a hash: xor first, then multiply, with overflow wrapping modulo 2^64.
inline uint64_t fnv(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
    return h;
}

// The payload in file order: ftWeights[768][256], ftBias[256], outWeights[512], outBias.
inline std::vector<uint8_t> payload(uint32_t seed, const Ranges& r = {}) {
    // One generator feeds every draw, so changing the order or number of draws changes all later
    // weights.
    std::mt19937 rng(seed);
    const auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<uint8_t> p;
    for (int i = 0; i < 768 * 256; ++i) putU16(p, in(-r.ftWeight, r.ftWeight));
    for (int i = 0; i < 256; ++i) putU16(p, in(r.ftBiasMin, r.ftBiasMax));
    for (int i = 0; i < 512; ++i) putU16(p, in(-r.outWeight, r.outWeight));
    putU32(p, static_cast<uint32_t>(in(-100000, 100000)));
    return p;
}

inline std::string hex64(uint64_t v) {
    // Sixteen digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

inline std::string standardHeader(const std::vector<uint8_t>& weights) {
    return "architecture: 768x2-256-1 crelu qa=255 qb=64 scale=400\ncommand: test\ndata: 0 0\nseed: 1\n"
           "epochs: 0\npayload-checksum: " +
           hex64(fnv(weights)) + "\n";
}

// With the 8-byte magic, the weights start at 12 + header.size().
inline std::vector<uint8_t> file(const std::string& header, const std::vector<uint8_t>& weights,
                                 const std::string& magic = "KSTNET01") {
    std::vector<uint8_t> f(magic.begin(), magic.end());
    putU32(f, static_cast<uint32_t>(header.size()));
    f.insert(f.end(), header.begin(), header.end());
    f.insert(f.end(), weights.begin(), weights.end());
    return f;
}

inline std::vector<uint8_t> networkFile(uint32_t seed, const Ranges& r = {}) {
    const std::vector<uint8_t> w = payload(seed, r);
    return file(standardHeader(w), w);
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace nettest

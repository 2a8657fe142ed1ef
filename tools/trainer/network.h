// The network file the trainer writes and the engine loads: a perspective network
// 768x2-256-1 with clipped ReLU, integer weights, a text header (see README: The
// network's data and trainer). Shared by the trainer and its tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace netfile {

inline constexpr char magic[8] = {'K', 'S', 'T', 'N', 'E', 'T', '0', '1'};
inline constexpr const char* architecture = "768x2-256-1 crelu qa=255 qb=64 scale=400";
inline constexpr int inputs = 768;
inline constexpr int hidden = 256;
inline constexpr int qa = 255;
inline constexpr int qb = 64;
inline constexpr int scale = 400;
inline constexpr size_t payloadBytes = 2 * (inputs * hidden + hidden + 2 * hidden) + 4;

// The input of a piece of colour c and type t (1..6) on square s (A1 = 0) as
// perspective p (0 White, 1 Black) sees it: its own pieces first, the board mirrored
// for Black.
inline int feature(int p, int c, int t, int s) { return (c == p ? 0 : 384) + (t - 1) * 64 + (p == 0 ? s : s ^ 56); }

inline uint64_t fnv1a64(const uint8_t* data, size_t size, uint64_t hash = 0xcbf29ce484222325ULL) {
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
    return hash;
}

inline std::string hex64(uint64_t v) {
    char text[17];
    for (int i = 0; i < 16; ++i) text[i] = "0123456789abcdef"[(v >> (60 - 4 * i)) & 15];
    text[16] = '\0';
    return text;
}

// The integer network, as the payload holds it.
struct Quantised {
    std::vector<int16_t> ftWeights = std::vector<int16_t>(inputs * hidden);  // feature-major
    std::vector<int16_t> ftBias = std::vector<int16_t>(hidden);
    std::vector<int16_t> outWeights = std::vector<int16_t>(2 * hidden);  // side to move's half first
    int32_t outBias = 0;

    std::vector<uint8_t> payload() const {
        std::vector<uint8_t> out;
        out.reserve(payloadBytes);
        const auto put = [&](uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        for (int16_t w : ftWeights) put(static_cast<uint16_t>(w), 2);
        for (int16_t w : ftBias) put(static_cast<uint16_t>(w), 2);
        for (int16_t w : outWeights) put(static_cast<uint16_t>(w), 2);
        put(static_cast<uint32_t>(outBias), 4);
        return out;
    }

    // The score in centipawns for the side to move, given each perspective's inputs.
    int evaluate(const int* stmFeatures, int stmCount, const int* otherFeatures, int otherCount) const {
        int64_t out = outBias;
        for (int half = 0; half < 2; ++half) {
            const int* f = half == 0 ? stmFeatures : otherFeatures;
            const int count = half == 0 ? stmCount : otherCount;
            for (int j = 0; j < hidden; ++j) {
                int32_t acc = ftBias[static_cast<size_t>(j)];
                for (int k = 0; k < count; ++k) acc += ftWeights[static_cast<size_t>(f[k] * hidden + j)];
                const int32_t h = acc < 0 ? 0 : acc > qa ? qa : acc;
                out += int64_t{h} * outWeights[static_cast<size_t>(half * hidden + j)];
            }
        }
        return static_cast<int>(out * scale / (qa * qb));
    }
};

// Reads a network file: empty string on success, else why it was refused. The header's
// lines come back in header.
inline std::string parse(const std::vector<uint8_t>& file, std::string& header, Quantised& net) {
    if (file.size() < 12 || std::memcmp(file.data(), magic, 8) != 0) return "not a Kestrum network (no KSTNET01 magic)";
    const uint32_t n = file[8] | file[9] << 8 | file[10] << 16 | static_cast<uint32_t>(file[11]) << 24;
    if (n > file.size() - 12) return "its header runs past the end of the file";
    header.assign(reinterpret_cast<const char*>(file.data() + 12), n);
    const auto value = [&](const std::string& key) -> std::string {
        const std::string prefix = key + ": ";
        for (size_t at = 0; at < header.size();) {
            const size_t end = header.find('\n', at);
            const std::string line = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return {};
    };
    if (value("architecture") != architecture)
        return "architecture '" + value("architecture") + "' is not " + architecture;
    const size_t at = 12 + n;
    if (file.size() - at != payloadBytes)
        return "a payload of " + std::to_string(file.size() - at) + " bytes, not " + std::to_string(payloadBytes);
    const std::string sum = hex64(fnv1a64(file.data() + at, payloadBytes));
    if (value("payload-checksum") != sum)
        return "payload checksum " + sum + ", the header says " + value("payload-checksum");
    const uint8_t* p = file.data() + at;
    const auto get16 = [&] {
        const int16_t v = static_cast<int16_t>(p[0] | p[1] << 8);
        p += 2;
        return v;
    };
    for (int16_t& w : net.ftWeights) w = get16();
    for (int16_t& w : net.ftBias) w = get16();
    for (int16_t& w : net.outWeights) w = get16();
    net.outBias = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    return {};
}

// The whole file: magic, header length, header lines, payload.
inline std::vector<uint8_t> fileBytes(const Quantised& net, const std::vector<std::string>& headerLines) {
    const std::vector<uint8_t> payload = net.payload();
    std::string header;
    for (const std::string& line : headerLines) header += line + "\n";
    header += std::string("payload-checksum: ") + hex64(fnv1a64(payload.data(), payload.size())) + "\n";
    std::vector<uint8_t> out(magic, magic + 8);
    const uint32_t n = static_cast<uint32_t>(header.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace netfile

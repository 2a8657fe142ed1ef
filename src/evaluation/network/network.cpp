/*
 * Turns the bytes of a network file into a Network, or into a sentence saying why the file was
 * refused. loadFile reads the whole file into memory and hands it to parse, which checks the
 * magic, header length, architecture, payload size and checksum in that order. Weights are written
 * only after the last check, so a refused file leaves the target Network as it was.
 */
#include "evaluation/network/network.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace evaluation::network {

namespace {

uint32_t readU32(const uint8_t* p) {
    // Least significant byte first, whatever the host's byte order: 04 01 00 00 gives 260.
    // Widening before the shift keeps a high p[3] out of the sign bit of an int.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The bytes FF FF make 65535, which the cast turns into -1.
int16_t readI16(const uint8_t* p) { return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8)); }

// The header is text: a file cut or mixed up shows here before the checksum.
constexpr size_t MaxHeaderBytes = 1 << 20;

}  // namespace

uint64_t fnv1a64(const uint8_t* data, size_t size) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string headerValue(const std::string& header, const std::string& key) {
    const std::string prefix = key + ": ";
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find('\n', at);
        if (end == std::string::npos) end = header.size();
        // Matches only at the start of a line, so a key quoted inside another value is not found;
        // the first matching line wins.
        if (header.compare(at, prefix.size(), prefix) == 0) {
            std::string value = header.substr(at + prefix.size(), end - at - prefix.size());
            if (!value.empty() && value.back() == '\r') value.pop_back();
            return value;
        }
        at = end + 1;
    }
    return "";
}

std::string parse(const uint8_t* data, size_t size, Network& out) {
    if (size < sizeof Magic + 4 || std::memcmp(data, Magic, sizeof Magic) != 0)
        return "not a Kestrum network file (no KSTNET01 at its start)";
    const uint32_t headerBytes = readU32(data + sizeof Magic);
    const size_t headerAt = sizeof Magic + 4;
    // The size test above keeps this subtraction from wrapping: a 100-byte file leaves at most 88
    // bytes for the header.
    if (headerBytes > MaxHeaderBytes || headerBytes > size - headerAt)
        return "its header's length (" + std::to_string(headerBytes) + " bytes) runs past the file's end";
    const std::string header(reinterpret_cast<const char*>(data + headerAt), headerBytes);
    const std::string architecture = headerValue(header, "architecture");
    if (architecture != Architecture)
        return "architecture '" + architecture + "' is not the engine's '" + Architecture + "'";
    const size_t payloadAt = headerAt + headerBytes;
    const size_t payloadBytes = size - payloadAt;
    // The exact size is what lets the copy loops below run without bounds checks.
    if (payloadBytes != PayloadBytes)
        return "its weights take " + std::to_string(payloadBytes) + " bytes, not " + std::to_string(PayloadBytes);
    const std::string stated = headerValue(header, "payload-checksum");
    const uint8_t* payload = data + payloadAt;
    char computed[17];
    std::snprintf(computed, sizeof computed, "%016llx",
                  static_cast<unsigned long long>(fnv1a64(payload, payloadBytes)));
    // The checksums are compared as text, so the header must give all 16 digits, leading zeros
    // included; a 0x prefix and capital digits are accepted.
    std::string lowered = stated.rfind("0x", 0) == 0 ? stated.substr(2) : stated;
    for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (stated.empty()) return "its header has no payload-checksum";
    if (lowered != computed) return "its weights' checksum is " + std::string(computed) + ", the header says " + stated;

    const uint8_t* p = payload;
    // The order of these reads is the file's layout; p carries the position from one array to the
    // next and ends on the last four bytes, the output bias.
    for (int16_t& w : out.ftWeights) w = readI16(p), p += 2;
    for (int16_t& w : out.ftBias) w = readI16(p), p += 2;
    for (int16_t& w : out.outWeights) w = readI16(p), p += 2;
    out.outBias = static_cast<int32_t>(readU32(p));
    out.header = header;
    return "";
}

std::unique_ptr<Network> loadFile(const std::string& path, std::string& error) {
#if defined(__EMSCRIPTEN__)
    // A page has no files, and the stream library would add a third to the download.
    error = path + ": the WebAssembly build reads no files";
    return nullptr;
#else
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return nullptr;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return nullptr;
    }
    auto network = std::make_unique<Network>();
    // Success also clears whatever error held before.
    error = parse(bytes.data(), bytes.size(), *network);
    if (!error.empty()) {
        error = path + ": " + error;
        return nullptr;
    }
    // parse leaves origin to its caller, since it sees only bytes.
    network->origin = path;
    return network;
#endif
}

}  // namespace evaluation::network

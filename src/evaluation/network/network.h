// The network's weights and its file: "KSTNET01", a text header of "key: value"
// lines, and the integer payload (README: The network file). The loader checks
// everything it can and refuses anything else with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "evaluation/network/kernels.h"

namespace evaluation::network {

inline constexpr char Magic[8] = {'K', 'S', 'T', 'N', 'E', 'T', '0', '1'};
inline constexpr const char* Architecture = "768x2-256-1 crelu qa=255 qb=64 scale=400";
inline constexpr size_t PayloadBytes = (size_t{Inputs} * Hidden + Hidden + 2 * Hidden) * 2 + 4;

struct Network {
    alignas(64) int16_t ftWeights[Inputs * Hidden];  // feature-major
    alignas(64) int16_t ftBias[Hidden];
    alignas(64) int16_t outWeights[2 * Hidden];  // the side to move's half, then the other's
    int32_t outBias = 0;
    std::string header;  // the file's text header, as read
    std::string origin;  // where it came from: "built-in" or the file's path
};

uint64_t fnv1a64(const uint8_t* data, size_t size);

// Reads a network from a file's bytes into out. Empty on success, else why not.
std::string parse(const uint8_t* data, size_t size, Network& out);

// Reads a network file; null with the reason in error when it cannot.
std::unique_ptr<Network> loadFile(const std::string& path, std::string& error);

// A header line's value ("" when the key is absent).
std::string headerValue(const std::string& header, const std::string& key);

}  // namespace evaluation::network

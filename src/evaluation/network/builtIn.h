// The network file built into the program (cmake/EmbedNetwork.cmake writes its
// bytes into a source of the build); size 0 when the build has none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace evaluation::network {

extern const uint8_t builtInNetworkData[];
extern const size_t builtInNetworkSize;

}  // namespace evaluation::network

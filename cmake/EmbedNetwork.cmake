# Writes the network file INPUT into the C++ source OUTPUT as a byte array, so that
# the program needs no file to start. INPUT empty: a program without a network.
#   cmake -DINPUT=net.knet -DOUTPUT=builtInNetwork.cpp -P EmbedNetwork.cmake
# A plain array compiles alike with g++, clang, MinGW and Emscripten (no assembler
# directives such as .incbin).
set(body "")
set(size 0)
if(INPUT)
  file(READ "${INPUT}" magic LIMIT 8 HEX)
  if(NOT magic STREQUAL "4b53544e45543031")
    message(FATAL_ERROR "${INPUT} is not a Kestrum network file (no KSTNET01 at its start)")
  endif()
  file(SIZE "${INPUT}" size)
  file(READ "${INPUT}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  # Lines of 32 bytes keep the file readable by editors.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" body "${body}")
endif()
if(size EQUAL 0)
  # An array cannot be empty: one byte, with a size of 0.
  set(body "0")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Written by cmake/EmbedNetwork.cmake from ${INPUT}: do not edit.
#include \"evaluation/network/builtIn.h\"

namespace evaluation::network {

alignas(64) const uint8_t builtInNetworkData[] = {
${body}};
const size_t builtInNetworkSize = ${size};

}  // namespace evaluation::network
")
# Rewritten only when it changes: the engine is not rebuilt for nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

# The WebAssembly engine (Emscripten): kestrum.js, the glue with the worker's own
# script in front of it (npm/src/worker-entry.js), and kestrum.wasm. Both go to
# npm/dist/ as kestrum-worker.js and kestrum.wasm, with the package's JavaScript
# (npm/scripts/build.mjs).
#
# The program has one thread: it waits for input and lets a search give the event
# loop its turns by suspending itself through Asyncify. KESTRUM_WASM_ASYNCIFY says
# which functions are rebuilt to suspend: "path" only those on the way from main to
# the two waits (the default), "all" every function that the whole-program analysis
# cannot rule out (the slower and larger build, kept for comparison). The path
# list names functions as the compiler emits them: after a change to the functions
# on it, link with --profiling-funcs and read the direct calls from
# `wasm-opt kestrum.wasm --print-call-graph`: the list is every function from which
# a wait can be reached, adding the two calls made through pointers (the command
# table to `go`, the search's stop test to serveCommandsDuringSearch). The link
# warns of a listed name that no longer exists; a function missing from the list is
# caught only at run time by a build with -sASSERTIONS=1 ("unwind" abort).
set(KESTRUM_WASM_ASYNCIFY path CACHE STRING "Functions instrumented for Asyncify: path or all")
set_property(CACHE KESTRUM_WASM_ASYNCIFY PROPERTY STRINGS path all)
set(KESTRUM_NPM_DIST ${PROJECT_SOURCE_DIR}/npm/dist CACHE PATH "Where the built worker, wasm and modules go")

set(KESTRUM_WORKER_ENTRY ${PROJECT_SOURCE_DIR}/npm/src/worker-entry.js)
# The transposition table's 1.9 million atomic slots are zero as static storage
# only if clang's constant evaluation may take that many steps; past its default
# limit it zeroes them in a constructor, touching 45 MB before "uciok".
target_compile_options(kestrum_core PRIVATE -fconstexpr-steps=50000000)
target_link_options(kestrum PRIVATE
  # A browser's script: Node runs the same glue from dist/node-worker.cjs, which
  # gives it what the browser would (no require() in it for a bundler to follow).
  -sENVIRONMENT=web,worker
  # The engine's own table (about 45 MB), the game search's default table (16 MB) and
  # the rest fit; a phone can give this much. It grows when Hash asks for more.
  -sINITIAL_MEMORY=80MB
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=2GB
  -sEXIT_RUNTIME=1
  -sASYNCIFY
  # A search suspends with its whole stack of frames, saved here.
  -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_IMPORTS=[\"webWaitForInput\",\"webYield\"]"
  # Function names kept (a name section): npm/scripts/build.mjs ships this copy as
  # kestrum-debug.wasm, for stack traces, and kestrum.wasm without them. The worker's
  # script keeps its lines (emcc takes out only comments): a trace points at a
  # readable line, and build.mjs maps the worker's own half back to its source.
  --profiling-funcs
  -g1
  --pre-js ${KESTRUM_WORKER_ENTRY})
if(KESTRUM_WASM_ASYNCIFY STREQUAL "path")
  target_link_options(kestrum PRIVATE "-sASYNCIFY_ONLY=@${PROJECT_SOURCE_DIR}/cmake/asyncify-path.json")
endif()
set_property(TARGET kestrum APPEND PROPERTY LINK_DEPENDS ${KESTRUM_WORKER_ENTRY}
             ${PROJECT_SOURCE_DIR}/cmake/asyncify-path.json)

find_program(KESTRUM_NODE NAMES node nodejs REQUIRED)
add_custom_command(TARGET kestrum POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRUM_NPM_DIST}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kestrum> ${KESTRUM_NPM_DIST}/kestrum-worker.js
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:kestrum>/kestrum.wasm ${KESTRUM_NPM_DIST}/kestrum.wasm
  COMMAND ${KESTRUM_NODE} ${PROJECT_SOURCE_DIR}/npm/scripts/build.mjs ${KESTRUM_NPM_DIST}
  VERBATIM)

# Size is what a page pays for at load: the front end (commands, options, the clock,
# FEN and move parsing, bench) is optimised for size, the search and the board for
# speed. Perft stays fast for the tests that count through the package's program.
file(GLOB KESTRUM_WASM_COLD_SOURCES ${PROJECT_SOURCE_DIR}/src/uci/*.cpp)
list(APPEND KESTRUM_WASM_COLD_SOURCES ${PROJECT_SOURCE_DIR}/src/board/parsers.cpp
     ${PROJECT_SOURCE_DIR}/src/search/bench.cpp ${PROJECT_SOURCE_DIR}/src/main.cpp)
set_source_files_properties(${KESTRUM_WASM_COLD_SOURCES} PROPERTIES COMPILE_OPTIONS -Oz)

# The network's SIMD128 path: WebAssembly's vector instructions, in every current browser.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/evaluation/network/kernelsSimd128.cpp PROPERTIES
                            COMPILE_OPTIONS -msimd128 SKIP_UNITY_BUILD_INCLUSION ON)

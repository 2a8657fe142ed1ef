# Link-time optimisation (on request), and a profile-guided build inside the normal one: an
# instrumented copy of the engine, built from the same sources, runs a short
# training workload, and kestrum_core and kestrum are compiled with the profile
# it leaves. Without the tools the plain build is made.
#
# The WebAssembly build cannot run an instrumented copy of itself here, but
# emscripten's compiler is a release of clang and reads the profiles of the same
# release: the copy is a native one, built by the host's clang of that release
# without PEXT, so that it runs the code paths the wasm has.

# The Asyncify list names functions as compiled file by file; inlining across files
# would leave it wrong.
if(KESTRUM_LTO AND NOT EMSCRIPTEN)
  if(NOT DEFINED KESTRUM_LTO_SUPPORTED)
    include(CheckIPOSupported)
    check_ipo_supported(RESULT supported LANGUAGES CXX)
    set(KESTRUM_LTO_SUPPORTED ${supported} CACHE INTERNAL "")
    if(NOT supported)
      message(STATUS "No link-time optimisation: this toolchain cannot link it")
    endif()
  endif()
  if(KESTRUM_LTO_SUPPORTED)
    set_property(TARGET kestrum_core kestrum PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
endif()

if(NOT KESTRUM_PGO)
  return()
endif()
set(train_compiler ${CMAKE_CXX_COMPILER})
set(train_base_flags ${CMAKE_CXX_FLAGS})
set(train_portable ${KESTRUM_PORTABLE})
string(REGEX MATCH "^[0-9]+" clang_major "${CMAKE_CXX_COMPILER_VERSION}")
if(EMSCRIPTEN)
  find_program(KESTRUM_TRAIN_CXX NAMES clang++-${clang_major} HINTS /usr/lib/llvm-${clang_major}/bin)
  if(NOT KESTRUM_TRAIN_CXX)
    message(STATUS "No profile-guided build: the host's clang++-${clang_major} not found (Debian: clang-${clang_major})")
    return()
  endif()
  set(train_compiler ${KESTRUM_TRAIN_CXX})
  set(train_base_flags "")
  set(train_portable ON)
elseif(CMAKE_CROSSCOMPILING)
  # The training runs the instrumented engine, which this machine cannot.
  message(STATUS "No profile-guided build when cross-compiling")
  return()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The raw profile format changes between LLVM releases: take the merger of the
  # compiler's own version, else one beside the compiler.
  get_filename_component(compiler_dir "${train_compiler}" REALPATH)
  get_filename_component(compiler_dir "${compiler_dir}" DIRECTORY)
  find_program(KESTRUM_LLVM_PROFDATA NAMES llvm-profdata-${clang_major}
               HINTS "${compiler_dir}" /usr/lib/llvm-${clang_major}/bin)
  if(NOT KESTRUM_LLVM_PROFDATA)
    find_program(KESTRUM_LLVM_PROFDATA NAMES llvm-profdata HINTS "${compiler_dir}" /usr/lib/llvm-${clang_major}/bin
                 NO_DEFAULT_PATH)
  endif()
  if(NOT KESTRUM_LLVM_PROFDATA)
    message(STATUS "No profile-guided build: llvm-profdata-${clang_major} not found (Debian: llvm-${clang_major})")
    return()
  endif()
  set(profile ${CMAKE_BINARY_DIR}/pgo/kestrum.profdata)
  set(profile_output ${profile})
  set(generate -fprofile-instr-generate)
  set(generate_link -fprofile-instr-generate)
  set(use -fprofile-instr-use=${profile} -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(profile ${CMAKE_BINARY_DIR}/pgo/gcda)
  set(profile_output ${profile}/stamp)
  set(generate -fprofile-generate=${CMAKE_BINARY_DIR}/pgo/raw -fprofile-update=atomic)
  set(generate_link -fprofile-generate)
  # Functions the short training never reached are still optimised for speed.
  set(use -fprofile-use=${profile} -fprofile-partial-training -Wno-missing-profile)
else()
  message(STATUS "No profile-guided build with ${CMAKE_CXX_COMPILER_ID}")
  return()
endif()
message(STATUS "Profile-guided build")

# The instrumented copy is a build of its own, beside this one, with the same
# object paths: gcc tells functions of internal linkage apart by their object's
# name, so only a copy laid out like this build shares their profiles.
set(train_dir ${CMAKE_BINARY_DIR}/pgo/train)
string(JOIN " " train_flags ${train_base_flags} ${generate})
file(GLOB_RECURSE engine_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*)
include(ProcessorCount)
ProcessorCount(jobs)
if(jobs EQUAL 0)
  set(jobs 2)
endif()
add_custom_command(
  OUTPUT ${profile_output}
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${train_dir} -G ${CMAKE_GENERATOR}
          -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=Release
          -DCMAKE_CXX_COMPILER=${train_compiler} -DCMAKE_CXX_FLAGS=${train_flags}
          -DCMAKE_EXE_LINKER_FLAGS=${generate_link} -DKESTRUM_PORTABLE=${train_portable}
          -DKESTRUM_TESTS=OFF -DKESTRUM_LTO=OFF -DKESTRUM_PGO=OFF -DKESTRUM_TUNE=${KESTRUM_TUNE}
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS ${CMAKE_COMMAND} --build ${train_dir} --target kestrum
          --parallel ${jobs}
  COMMAND ${CMAKE_COMMAND} -DKIND=${CMAKE_CXX_COMPILER_ID} -DENGINE=${train_dir}/kestrum
          -DPROFDATA=${KESTRUM_LLVM_PROFDATA} -DDIR=${CMAKE_BINARY_DIR}/pgo/raw -DPROFILE=${profile}
          -P ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake
  DEPENDS ${engine_files} ${PROJECT_SOURCE_DIR}/CMakeLists.txt ${PROJECT_SOURCE_DIR}/cmake/Optimise.cmake
          ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake
  COMMENT "Building and training the instrumented engine for the profile-guided build"
  VERBATIM)
add_custom_target(kestrum_profile DEPENDS ${profile_output})

# The profile orders the build rather than forcing it: after an edit the changed
# files are compiled with the new profile, and the others keep theirs, which still
# describes their code.
add_dependencies(kestrum_core kestrum_profile)
add_dependencies(kestrum kestrum_profile)
target_compile_options(kestrum_core PRIVATE ${use})
target_compile_options(kestrum PRIVATE ${use})

# Link-time optimisation, and a profile-guided build inside the normal
# one: an instrumented copy of the engine, built from the same sources, runs a
# short training workload, and kestrum_core and kestrum are compiled with the
# profile it leaves. Without the tools the plain build is made.

if(KESTRUM_LTO)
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
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The raw profile format changes between LLVM releases: take the merger of the
  # compiler's own version, else one beside the compiler.
  string(REGEX MATCH "^[0-9]+" clang_major "${CMAKE_CXX_COMPILER_VERSION}")
  get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" REALPATH)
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
  set(use -fprofile-instr-use=${profile} -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(profile ${CMAKE_BINARY_DIR}/pgo/gcda)
  set(profile_output ${profile}/stamp)
  set(generate -fprofile-generate=${CMAKE_BINARY_DIR}/pgo/raw -fprofile-update=atomic)
  # Functions the short training never reached are still optimised for speed.
  set(use -fprofile-use=${profile} -fprofile-partial-training -Wno-missing-profile)
else()
  message(STATUS "No profile-guided build with ${CMAKE_CXX_COMPILER_ID}")
  return()
endif()
message(STATUS "Profile-guided build")

add_executable(kestrum_train ${KESTRUM_SOURCES} ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_include_directories(kestrum_train PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(kestrum_train PRIVATE KESTRUM_VERSION="${PROJECT_VERSION}")
target_link_libraries(kestrum_train PRIVATE Threads::Threads)
target_compile_options(kestrum_train PRIVATE ${generate})
target_link_options(kestrum_train PRIVATE ${generate})

add_custom_command(
  OUTPUT ${profile_output}
  COMMAND ${CMAKE_COMMAND} -DKIND=${CMAKE_CXX_COMPILER_ID} -DENGINE=$<TARGET_FILE:kestrum_train>
          -DPROFDATA=${KESTRUM_LLVM_PROFDATA} -DDIR=${CMAKE_BINARY_DIR}/pgo/raw -DPROFILE=${profile}
          -P ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake
  DEPENDS kestrum_train ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake
  COMMENT "Training the instrumented engine for the profile-guided build"
  VERBATIM)
add_custom_target(kestrum_profile DEPENDS ${profile_output})

# The profile orders the build rather than forcing it: after an edit the changed
# files are compiled with the new profile, and the others keep theirs, which still
# describes their code.
add_dependencies(kestrum_core kestrum_profile)
add_dependencies(kestrum kestrum_profile)
target_compile_options(kestrum_core PRIVATE ${use})
target_compile_options(kestrum PRIVATE ${use})

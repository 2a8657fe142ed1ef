# Runs the instrumented engine on a short, fixed workload and leaves its profile
# where the optimised build reads it.
#   cmake -DKIND=Clang|GNU -DENGINE=... -DDIR=... -DPROFILE=... [-DPROFDATA=...] -P pgo-train.cmake
# Clang: raw profiles in DIR, merged into the file PROFILE.
# GNU: one .gcda per object of the instrumented copy in DIR, renamed into the
# directory PROFILE under the names the engine's own objects look for.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

function(train name)
  set(ENV{LLVM_PROFILE_FILE} "${DIR}/${name}.profraw")
  execute_process(COMMAND "${ENGINE}" ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "training run '${ARGN}' failed: ${status}")
  endif()
endfunction()

# The bench covers the search; the perfts weight generation and make/unmake, the
# second position with castling, promotions and en passant.
train(bench bench 5)
train(perft perft 5)
train(kiwipete perft 4 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1")

if(KIND STREQUAL "Clang")
  execute_process(COMMAND "${PROFDATA}" merge -o "${PROFILE}" "${DIR}/bench.profraw" "${DIR}/perft.profraw"
                          "${DIR}/kiwipete.profraw"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROFDATA} merge failed: ${status}")
  endif()
else()
  # gcc names each file after its object's path, '/' written '#': the copy's
  # objects sit under pgo/train, the engine's at the top of the build.
  file(REMOVE_RECURSE "${PROFILE}")
  file(MAKE_DIRECTORY "${PROFILE}")
  file(GLOB counts RELATIVE "${DIR}" "${DIR}/*.gcda")
  if(NOT counts)
    message(FATAL_ERROR "the training runs left no profile in ${DIR}")
  endif()
  foreach(name IN LISTS counts)
    string(REPLACE "#pgo#train#CMakeFiles#" "#CMakeFiles#" target "${name}")
    file(RENAME "${DIR}/${name}" "${PROFILE}/${target}")
  endforeach()
  file(TOUCH "${PROFILE}/stamp")
endif()

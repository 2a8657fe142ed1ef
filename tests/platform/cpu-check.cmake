# The fast x86-64 engine on emulated CPUs (qemu-x86_64 -cpu MODEL): one without the
# instructions it was built for gets one line naming what is missing and the
# portable build, and status 1, instead of dying on an illegal instruction; one
# with them runs it.
#   cmake -DENGINE=path/to/kestrum -DQEMU=qemu-x86_64 -P cpu-check.cmake
function(fail message)
  message(SEND_ERROR "${message}")
endfunction()

# qemu warns on standard error about model features it cannot emulate: not ours.
function(engine_lines text out)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(FILTER lines EXCLUDE REGEX "^qemu-x86_64: ")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# model, then what it lacks (as the engine lists it)
foreach(case "Nehalem|BMI1, BMI2, LZCNT, AVX2" "core2duo|POPCNT, BMI1, BMI2, LZCNT, AVX2")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 model)
  list(GET case 1 missing)
  execute_process(COMMAND "${QEMU}" -cpu ${model} "${ENGINE}" bench
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  engine_lines("${err}" lines)
  list(LENGTH lines count)
  if(NOT status STREQUAL "1")
    fail("${model}: exit status '${status}', wanted 1 (standard error: ${err})")
  endif()
  if(NOT out STREQUAL "")
    fail("${model}: the engine wrote to standard output: ${out}")
  endif()
  if(NOT count EQUAL 1)
    fail("${model}: ${count} lines on standard error, wanted one: ${err}")
  elseif(NOT lines MATCHES "lacks ${missing}\\. " OR NOT lines MATCHES "-DKESTRUM_PORTABLE=ON$")
    fail("${model}: the line does not name '${missing}' as missing and the portable build: ${lines}")
  endif()
endforeach()

# A CPU with every instruction passes the check and runs the engine.
execute_process(COMMAND "${QEMU}" -cpu Haswell "${ENGINE}" perft 3
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status STREQUAL "0" OR NOT out MATCHES "Nodes searched: 8902")
  fail("Haswell: exit status '${status}', output: ${out}${err}")
endif()

# The tuner's files say how they came about: the command, each data file's size and
# checksum as cksum prints them, and the commit of the start weights. With
# --iterations 0 it exits 0 and writes the start weights back unchanged; an
# argument that is no number is refused, not a crash.
execute_process(COMMAND ${TUNER} --data ${SAMPLE} --iterations 0 --threads 2 --out ${WORK}/provenanceWeights.h
                        --wdl-out ${WORK}/provenanceWdl.h
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "--iterations 0 exited ${status}:\n${output}${errors}")
endif()

file(SIZE ${SAMPLE} size)
execute_process(COMMAND cksum ${SAMPLE} OUTPUT_VARIABLE cksumOut RESULT_VARIABLE cksumStatus)
if(NOT cksumStatus EQUAL 0 OR NOT cksumOut MATCHES "^([0-9]+) ([0-9]+) ")
  message(FATAL_ERROR "cksum did not run: ${cksumOut}")
endif()
set(crc ${CMAKE_MATCH_1})
if(NOT CMAKE_MATCH_2 EQUAL size)
  message(FATAL_ERROR "cksum's size ${CMAKE_MATCH_2} is not the file's ${size}")
endif()

foreach(written ${WORK}/provenanceWeights.h ${WORK}/provenanceWdl.h)
  file(READ ${written} text)
  string(FIND "${text}" "// Command: ${TUNER} --data ${SAMPLE} --iterations 0 --threads 2 --out ${WORK}/provenanceWeights.h --wdl-out ${WORK}/provenanceWdl.h\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${written} does not record the command:\n${text}")
  endif()
  string(FIND "${text}" "// Data: ${SAMPLE}: ${size} bytes, cksum ${crc}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${written} does not record the data's size ${size} and cksum ${crc}:\n${text}")
  endif()
  if(NOT text MATCHES "// Start weights: src/evaluation/game/weightValues.h of commit ([0-9a-f]+|unknown)")
    message(FATAL_ERROR "${written} does not record the start weights' commit:\n${text}")
  endif()
  if(EXISTS ${SOURCE}/.git AND NOT CMAKE_MATCH_1 MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]+$")
    message(FATAL_ERROR "in a git checkout the start weights' commit is known: ${CMAKE_MATCH_1}")
  endif()
endforeach()

# No iteration: the weights written are the ones compiled in.
file(READ ${WORK}/provenanceWeights.h written)
file(READ ${SOURCE}/src/evaluation/game/weightValues.h committed)
string(FIND "${written}" "#pragma once" from)
string(SUBSTRING "${written}" ${from} -1 written)
string(FIND "${committed}" "#pragma once" from)
string(SUBSTRING "${committed}" ${from} -1 committed)
if(NOT written STREQUAL committed)
  message(FATAL_ERROR "--iterations 0 changed the weights")
endif()

foreach(bad "--iterations;abc" "--iterations;-1" "--threads;0" "--rate;fast")
  execute_process(COMMAND ${TUNER} --data ${SAMPLE} ${bad} RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT status EQUAL 2 OR NOT errors MATCHES "takes a")
    message(FATAL_ERROR "'${bad}' gave status ${status}: ${errors}")
  endif()
endforeach()

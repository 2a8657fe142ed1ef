# The tuner on the committed sample: a few iterations must lower the loss (the
# tuner exits non-zero otherwise), and the weights file it writes must compile
# with one weight for every term.
execute_process(COMMAND ${TUNER} --data ${SAMPLE} --iterations 30 --threads 2 --min-positions 50 --out ${WORK}/tunedWeights.h
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the tuner failed (status ${status})")
endif()
if(NOT output MATCHES "loss before ([0-9.]+), after ([0-9.]+)")
  message(FATAL_ERROR "the tuner printed no loss before and after")
endif()
file(WRITE ${WORK}/tunedWeightsCheck.cpp
     "#include \"${WORK}/tunedWeights.h\"\n"
     "static_assert(sizeof(evaluation::game::weights) / sizeof(evaluation::game::weights[0]) ==\n"
     "              evaluation::game::termCount);\n")
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE}/src ${WORK}/tunedWeightsCheck.cpp
                RESULT_VARIABLE compiled ERROR_VARIABLE compileErrors)
if(NOT compiled EQUAL 0)
  message(FATAL_ERROR "the written weights do not compile:\n${compileErrors}")
endif()

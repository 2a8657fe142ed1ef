# The magic numbers in the tree are what their generator prints.
#   cmake -DGENERATOR=path/to/kestrum_magics -DHEADER=src/board/magics.h -P magics.cmake
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE made RESULT_VARIABLE status)
file(READ ${HEADER} kept)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (status ${status})")
elseif(NOT made STREQUAL kept)
  message(FATAL_ERROR "${HEADER} is not what ${GENERATOR} prints: regenerate it")
endif()

# Writes OUT with the commit that last changed the start weights: "unknown" outside
# a git checkout, marked when the file has changes not committed.
set(weights src/evaluation/game/weightValues.h)
set(commit "unknown (not a git checkout)")
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} log -1 --format=%H -- ${weights}
                  OUTPUT_VARIABLE found RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND found)
    set(commit ${found})
    execute_process(COMMAND ${GIT} -C ${SOURCE} status --porcelain -- ${weights}
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(changes)
      set(commit "${commit}, with changes not committed")
    endif()
  endif()
endif()
set(text "// Generated at build time by tools/tuner/startCommit.cmake.\n#pragma once\n#define KESTRUM_TUNER_START_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()

# kestrum --version, the packages cpack makes, the manual page and the changelog
# all carry the project's one version.
#   cmake -DENGINE=path/to/kestrum -DBUILD=path/to/build -P version.cmake
include(${BUILD}/CPackConfig.cmake)
if(NOT CPACK_PACKAGE_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "package version '${CPACK_PACKAGE_VERSION}' is not a version")
endif()

execute_process(COMMAND ${ENGINE} --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version STREQUAL "Kestrum ${CPACK_PACKAGE_VERSION}\n")
  message(FATAL_ERROR "kestrum --version printed '${version}' (status ${status}), "
                      "the package is version ${CPACK_PACKAGE_VERSION}")
endif()

set(expected
    "${BUILD}/doc/kestrum.6|\"Kestrum ${CPACK_PACKAGE_VERSION}\""
    "${BUILD}/doc/changelog|kestrum (${CPACK_PACKAGE_VERSION})")
foreach(pair IN LISTS expected)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 text)
  if(EXISTS ${file})
    file(READ ${file} content)
    string(FIND "${content}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${file} does not carry ${text}")
    endif()
  endif()
endforeach()

# What `cmake --install` puts where, and the packages cpack makes of it: a Debian
# package (`cpack -G DEB`) and, from a Windows build, a ZIP (`cpack -G ZIP`). Both
# take their version from the project's, as `kestrum --version` does.

include(GNUInstallDirs)
# The same permissions whatever the umask of whoever installs or packs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # The ZIP holds the two programs and the README side by side.
  set(KESTRUM_INSTALL_BINDIR "." CACHE STRING "Folder of the programs, under the install prefix")
  install(TARGETS kestrum RUNTIME DESTINATION ${KESTRUM_INSTALL_BINDIR})
  install(PROGRAMS $<TARGET_FILE_DIR:kestrum>/${KESTRUM_UCI_FILE} DESTINATION ${KESTRUM_INSTALL_BINDIR})
  # A stripped install (cpack's) strips the copy as it strips kestrum.exe.
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\"
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KESTRUM_INSTALL_BINDIR}/${KESTRUM_UCI_FILE}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
  install(FILES README.md DESTINATION .)
else()
  # A chess engine is a game: Debian and the FHS put those in /usr/games
  # (/usr/local/games for a local install).
  set(KESTRUM_INSTALL_BINDIR games CACHE STRING "Folder of the programs, under the install prefix")
  install(TARGETS kestrum RUNTIME DESTINATION ${KESTRUM_INSTALL_BINDIR})
  # A stripped install (cpack's) drops the compiler's notes too, as Debian's tools do.
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KESTRUM_INSTALL_BINDIR}/kestrum\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
  # Symbols bound at start, so that the relocations can be made read-only: Debian's
  # hardening, at no cost once the engine runs.
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(kestrum PRIVATE LINKER:-z,now)
  endif()
  # The link is installed as a link (to "kestrum" beside it).
  install(FILES $<TARGET_FILE_DIR:kestrum>/${KESTRUM_UCI_FILE} DESTINATION ${KESTRUM_INSTALL_BINDIR})

  # The manual page and the changelog, compressed as Debian wants them: at the
  # highest level and without a time stamp, so that the same sources give the same
  # package. Made when the project is configured, so that an install never lacks them.
  find_program(KESTRUM_GZIP gzip)
  set(doc_build ${CMAKE_BINARY_DIR}/doc)
  configure_file(doc/kestrum.6.in ${doc_build}/kestrum.6 @ONLY)
  configure_file(packaging/changelog.in ${doc_build}/changelog @ONLY)
  if(KESTRUM_GZIP)
    foreach(file kestrum.6 changelog)
      execute_process(COMMAND ${KESTRUM_GZIP} -9n -c ${doc_build}/${file}
                      OUTPUT_FILE ${doc_build}/${file}.gz COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    file(CREATE_LINK kestrum.6.gz ${doc_build}/kestrum-uci.6.gz SYMBOLIC)
    install(FILES ${doc_build}/kestrum.6.gz ${doc_build}/kestrum-uci.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES ${doc_build}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    message(STATUS "gzip not found: the manual page is installed uncompressed")
    file(CREATE_LINK kestrum.6 ${doc_build}/kestrum-uci.6 SYMBOLIC)
    install(FILES ${doc_build}/kestrum.6 ${doc_build}/kestrum-uci.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  endif()
  install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME kestrum)
set(CPACK_PACKAGE_VENDOR Orvantel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "UCI chess engine")
# Debian shows it as it is: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrum is a chess engine for chess interfaces, match runners and scripts,
which talk to it in UCI. kestrum-uci speaks standard UCI (ponder, MultiPV,
every go limit); kestrum alone speaks the engine's own compact dialect.
Subcommands count the legal move tree (perft) and print the search's
signature (bench).")
set(CPACK_PACKAGE_CONTACT "Seed c6cf5bab maintainers <maintainers@users.noreply.c-seed-c6cf5bab.example>")
set(CPACK_STRIP_FILES ON)
# Plain `cpack` in the build folder: the ZIP for Windows, the Debian package elsewhere.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

# Debian: /usr/games/kestrum and the kestrum-uci link, kestrum(6), the README,
# copyright and changelog under /usr/share/doc/kestrum.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

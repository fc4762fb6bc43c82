# What `cmake --install` puts under the prefix: the program, its manual page
# and its documents. A companion program adds its target to the first rule
# and its page to QUINDRELAX_MAN_PAGES, one line each.
include(GNUInstallDirs)
# A rule that names no component belongs to the program's, which the
# packages take.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)

if(WIN32)
  # The Windows archive is flat: the program and its companions beside the
  # README and the licence (the README's Windows section lists them, and the
  # Windows step of CI holds the archive to that list).
  install(TARGETS quindrelax quindrelax-plan quindrelax-mbe RUNTIME DESTINATION . COMPONENT program)
  install(FILES README.md LICENSE DESTINATION . COMPONENT program)
else()
  install(TARGETS quindrelax quindrelax-plan quindrelax-mbe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT program)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
  # Manual pages, section 1, one line per page of man/. The Debian package
  # installs them compressed instead (cmake/package.cmake).
  set(QUINDRELAX_MAN_PAGES
      man/quindrelax.1
      man/quindrelax-plan.1
      man/quindrelax-mbe.1)
  install(FILES ${QUINDRELAX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT man)
endif()

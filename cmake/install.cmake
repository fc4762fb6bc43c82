# What `cmake --install` puts under the prefix: the program, its manual page
# and its documentation. A companion program adds its target and its page
# here, one rule each.
include(GNUInstallDirs)

if(WIN32)
  # The Windows archive is flat: the program beside its README and licence.
  install(TARGETS quindrelax RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(TARGETS quindrelax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages, section 1: one line per page of man/.
  set(QUINDRELAX_MAN_PAGES
      man/quindrelax.1)
  install(FILES ${QUINDRELAX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

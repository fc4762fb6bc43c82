# Read by cpack for each generator. The Debian package takes the program and
# its documents (component "program") with the files a Debian package needs
# (component "deb": copyright, changelog, compressed manual pages), but not
# the plain manual pages of `cmake --install` (component "man").
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CPACK_QUINDRELAX_BUILD_DIR};quindrelax;program;/"
      "${CPACK_QUINDRELAX_BUILD_DIR};quindrelax;deb;/")
endif()

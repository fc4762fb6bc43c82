# Packages made with CPack: `cpack -G DEB` in a Linux build makes
# quindrelax_VERSION_ARCH.deb, `cpack -G ZIP` in the Windows build a .zip
# with quindrelax.exe, README.md and LICENSE.
set(QUINDRELAX_MAINTAINER
    "the quindrelax developers <maintainers@users.noreply.c-seed-8f35294f.example>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME quindrelax)
set(CPACK_PACKAGE_VENDOR "the quindrelax developers")
set(CPACK_PACKAGE_CONTACT "${QUINDRELAX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "write one Gaussian input file for each fragment of a molecular system")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake)
set(CPACK_QUINDRELAX_BUILD_DIR ${PROJECT_BINARY_DIR})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The long description of the Description field (its first line is the
  # summary above); CPack indents the lines and marks the empty one.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "quindrelax prepares fragment calculations for Gaussian. It reads a whole
molecular system from a Gaussian input file with a Cartesian geometry, asks
how many fragments the system is divided into and which atoms form each
fragment, and writes frag_0001.gjf, frag_0002.gjf, ... from a template, each
[GEOMETRY] line replaced by the atom lines of the fragment.

It is a console program that asks its questions on standard output and
reads the answers from standard input, so it can be typed at or scripted
with redirected answers.

quindrelax-plan, beside it, writes the answers of a run that makes one
fragment per molecule, and checks a run from its answers before it is made.
quindrelax-mbe writes the jobs of a many-body expansion of the fragments.")

  # What a Debian package has beyond the install rules: its copyright file
  # and changelog, and the manual pages compressed (the package takes these
  # instead of the plain pages; cmake/cpack-options.cmake picks the
  # components).
  configure_file(packaging/deb/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
  configure_file(packaging/deb/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
  set(deb_files ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                     COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/packaging/changelog
                     DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
  foreach(page ${QUINDRELAX_MAN_PAGES})
    get_filename_component(page_name ${page} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/packaging/${page_name}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${page} > ${compressed}
                       DEPENDS ${PROJECT_SOURCE_DIR}/${page})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT deb EXCLUDE_FROM_ALL)
    list(APPEND deb_files ${compressed})
  endforeach()
  add_custom_target(deb_files ALL DEPENDS ${deb_files})
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
                ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
endif()

include(CPack)

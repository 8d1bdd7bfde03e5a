# What `cmake --install` puts beside the program, and the Debian package of
# it all: `cmake --build build --target package` writes
# build/kudo_<version>_<arch>.deb.

# Manual page and changelog compressed as Debian keeps them: gzip -9 without
# the file's name and time stamp, so that the bytes depend on the text alone.
find_program(KUDO_GZIP gzip REQUIRED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog COPYONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kudo.1.gz
  COMMAND ${KUDO_GZIP} -9nkf kudo.1
  DEPENDS ${CMAKE_BINARY_DIR}/kudo.1
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kudo-sample-board.1.gz
  COMMAND ${KUDO_GZIP} -9nkf kudo-sample-board.1
  DEPENDS ${CMAKE_BINARY_DIR}/kudo-sample-board.1
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kudo-show.1.gz
  COMMAND ${KUDO_GZIP} -9nkf kudo-show.1
  DEPENDS ${CMAKE_BINARY_DIR}/kudo-show.1
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${KUDO_GZIP} -9nkf changelog
  DEPENDS ${CMAKE_BINARY_DIR}/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
add_custom_target(kudo-documents ALL
  DEPENDS ${CMAKE_BINARY_DIR}/kudo.1.gz ${CMAKE_BINARY_DIR}/kudo-sample-board.1.gz
          ${CMAKE_BINARY_DIR}/kudo-show.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

install(FILES ${CMAKE_BINARY_DIR}/kudo.1.gz ${CMAKE_BINARY_DIR}/kudo-sample-board.1.gz
              ${CMAKE_BINARY_DIR}/kudo-show.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The guide for installed use is the package's README; the developers'
# README.md (building, tests, fuzzing) stays in the sources.
install(FILES doc/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME README)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/examples/kudo.service doc/examples/kudo.timer doc/examples/crontab
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES doc/examples/cron.d/kudo DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/cron.d)

# The Debian version: the project version with the program's beta mark
# written the Debian way, so that a final 1.09 would sort above it.
set(KUDO_PACKAGE_VERSION "${PROJECT_VERSION}~beta")
set(KUDO_PACKAGE_MAINTAINER "kudo dev <dev@kudo.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kudo)
set(CPACK_PACKAGE_VERSION "${KUDO_PACKAGE_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KUDO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily message-posting contest for a DOS bulletin-board system")
set(CPACK_PACKAGE_DESCRIPTION
"kudo runs a message-posting contest on a DOS-era bulletin-board system.
Run once a day in the board's home directory, it reads the board's own
files and the contest settings, scores yesterday's posts by their length,
keeps every user's totals from day to day, ranks the users and writes a
colour-coded standings bulletin for callers to read, a list of the users
whose points were docked, and a time-stamped run log.
.
It is made to run unattended from cron or a systemd timer while the board
keeps running; examples of both are in /usr/share/doc/kudo/examples, and
kudo-sample-board writes a sample board to try it on first, and kudo-show
shows the bulletin as callers see it, or as an HTML page.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION "${KUDO_PACKAGE_VERSION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KUDO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

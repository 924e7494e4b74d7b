# Installed like any Linux tool: the command, the host's two libraries in a
# folder of their own (the host loads them by path), the man page, shell
# completion, the examples, the README and its documents; and a .deb of the
# same.
set(TOOLAXIS_MAINTAINER "toolaxis developers <toolaxis@example.org>" CACHE STRING
  "The package's Maintainer field")

install(TARGETS toolaxis_command RUNTIME DESTINATION bin)
install(TARGETS toolaxis toolaxis_inverse LIBRARY DESTINATION lib/toolaxis)
install(FILES packaging/completion/toolaxis.bash DESTINATION share/bash-completion/completions RENAME toolaxis)
install(FILES packaging/completion/_toolaxis DESTINATION share/zsh/site-functions)
install(FILES README.md packaging/debian/copyright DESTINATION share/doc/toolaxis)
# Where the README points: the guide and its pictures, the design, the figures.
install(FILES docs/guide.md docs/design.md docs/performance.md docs/sample-check.svg docs/sample-plan.svg
  docs/sample-tip.svg DESTINATION share/doc/toolaxis/docs)
install(FILES examples/sample.cls examples/make_sample.py DESTINATION share/doc/toolaxis/examples)
install(DIRECTORY examples/machines DESTINATION share/doc/toolaxis/examples)

# The man page, written from its source with scdoc.
find_program(SCDOC scdoc)
if(SCDOC)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/toolaxis.1
    COMMAND ${SCDOC} < ${PROJECT_SOURCE_DIR}/docs/toolaxis.1.scd > ${CMAKE_BINARY_DIR}/toolaxis.1
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/toolaxis.1.scd VERBATIM)
  add_custom_target(man_page ALL DEPENDS ${CMAKE_BINARY_DIR}/toolaxis.1)
  install(FILES ${CMAKE_BINARY_DIR}/toolaxis.1 DESTINATION share/man/man1)
else()
  message(WARNING "scdoc not found: the man page is neither built nor installed (Debian: apt-get install scdoc)")
endif()

# The package: `cpack -G DEB` in the build folder, or ./scripts/package.
configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME toolaxis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOOLAXIS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tool-axis angles of five-axis machines, and toolpath checks")
# CPack puts the summary first and indents each line of the rest by one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "toolaxis answers, for a machine tool with two rotary axes, which tool axis
a pair of angles gives and which angles give a tool axis, for nine built-in
machines and any machine described in a small TOML file. It checks the
moves of APT / CL toolpaths against the machine's travel: poles, jumps,
unwinds, the slides' travel and how far the tool tip leaves its line
between points, and can choose the angles over the whole path.
.
The package also carries two user-function libraries for the Unigraphics
host, the calculator and its inverse, in /usr/lib/toolaxis.")
# A man page compressed, zsh's completion where Debian keeps it, and the
# changelog, in the package only.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_files.cmake)
set(CPACK_TOOLAXIS_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
include(CPack)

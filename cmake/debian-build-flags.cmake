# The compile and link flags Debian builds its own packages with, as this release's dpkg-buildflags
# gives them with every hardening feature on: fortified calls, the stack protector, full RELRO
# with BIND_NOW, and where the release has them, stack-clash protection and CET (-fcf-protection).
# dpkg-buildflags runs at the top of the source tree, as dpkg-buildpackage runs it, so that its
# -ffile-prefix-map writes paths in the program relative to the tree, whatever folder holds it.
find_program(RADIX_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${RADIX_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(RADIX_DEB_${kind} UNIX_COMMAND "${flags}")
endforeach()
string(JOIN " " shown ${RADIX_DEB_CPPFLAGS} ${RADIX_DEB_CXXFLAGS} ${RADIX_DEB_LDFLAGS})
message(STATUS "Compile and link flags of dpkg-buildflags: ${shown}")
add_compile_options(${RADIX_DEB_CPPFLAGS} ${RADIX_DEB_CXXFLAGS})
add_link_options(${RADIX_DEB_LDFLAGS})

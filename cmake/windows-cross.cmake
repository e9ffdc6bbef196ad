# The Windows build on Debian (the `windows` preset): the Qt for Windows that
# scripts/windows/build-qt.sh made, unless RADIX_WINDOWS_QT names another, the test programs
# run under Wine by scripts/windows/wine-run.sh, so plain ctest runs the .exe files, and the
# hardening flags.
if(NOT RADIX_WINDOWS_QT)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows/build-qt.sh --prefix
        OUTPUT_VARIABLE RADIX_WINDOWS_QT OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()
# Also gives a -DRADIX_WINDOWS_QT=... of the command line, which has no type, the PATH type (and
# makes a relative one absolute), as the packaging reads it from the cache.
set(RADIX_WINDOWS_QT "${RADIX_WINDOWS_QT}" CACHE PATH
    "The Qt for Windows (MinGW-w64) to build with")
if(NOT EXISTS "${RADIX_WINDOWS_QT}/lib/cmake/Qt6/Qt6Config.cmake")
    message(FATAL_ERROR "No Qt for Windows in ${RADIX_WINDOWS_QT}: run scripts/windows/build-qt.sh")
endif()
# moc, rcc and uic come from Debian's own Qt, whose CMake files are in the multiarch folder.
if(NOT QT_HOST_PATH_CMAKE_DIR)
    execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH
        OUTPUT_VARIABLE host_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(QT_HOST_PATH_CMAKE_DIR "/usr/lib/${host_multiarch}/cmake" CACHE PATH
        "The CMake files of the host's Qt, whose tools the Windows build runs")
endif()
# The toolchain searches the target's roots only; the MinGW Qt is one of them.
list(APPEND CMAKE_FIND_ROOT_PATH "${RADIX_WINDOWS_QT}")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${PROJECT_SOURCE_DIR}/scripts/windows/wine-run.sh --qt ${RADIX_WINDOWS_QT})
# Hardened as the Debian package is, where MinGW-w64 can: the stack protector and fortified calls.
# MinGW-w64 12 (Debian 13) has their functions in its own libmingwex, so these are compile
# options only: on the link line GCC adds -lssp, and the program would import them from GCC's
# libssp-0.dll. ASLR (DYNAMIC_BASE, HIGH_ENTROPY_VA) and DEP (NX_COMPAT) are ld's defaults.
add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2)

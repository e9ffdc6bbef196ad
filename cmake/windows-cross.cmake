# The Windows build on Debian (the `windows` preset): the Qt for Windows that
# scripts/windows/build-qt.sh made, unless RADIX_WINDOWS_QT names another, and the test programs
# run under Wine by scripts/windows/wine-run.sh, so plain ctest runs the .exe files.
if(NOT RADIX_WINDOWS_QT)
    execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/windows/build-qt.sh --prefix
        OUTPUT_VARIABLE default_qt OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(RADIX_WINDOWS_QT "${default_qt}" CACHE PATH "The Qt for Windows (MinGW-w64) to build with")
endif()
if(NOT EXISTS "${RADIX_WINDOWS_QT}/lib/cmake/Qt6/Qt6Config.cmake")
    message(FATAL_ERROR "No Qt for Windows in ${RADIX_WINDOWS_QT}: run scripts/windows/build-qt.sh")
endif()
# The toolchain searches the target's roots only; the MinGW Qt is one of them.
list(APPEND CMAKE_FIND_ROOT_PATH "${RADIX_WINDOWS_QT}")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${PROJECT_SOURCE_DIR}/scripts/windows/wine-run.sh --qt ${RADIX_WINDOWS_QT})

# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix).
# Used for the minimal Qt of scripts/windows/build-qt.sh and for the `windows` preset.

# Target Windows: CMake sets WIN32 and names files .exe and .dll.
set(CMAKE_SYSTEM_NAME Windows)
# 64-bit x86, the processor the compilers below generate code for.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The posix thread model, which std::thread, std::mutex and Qt's threads need.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
# Compiles .rc files such as the program's icon resource.
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Headers and libraries of the target (cmake/windows-cross.cmake adds the MinGW Qt).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# Programs found (moc, rcc, python) run on this machine, so they come from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Libraries, headers and CMake packages come only from the target roots, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

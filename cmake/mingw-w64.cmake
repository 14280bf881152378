# What the two Windows toolchain files share; each sets ZORVEL_MINGW_TRIPLE first.
#
# The compilers are the "-posix" thread model of Debian's mingw-w64: its libstdc++ has
# std::thread and std::mutex (on winpthreads), which the default "win32" model lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ZORVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORVEL_MINGW_TRIPLE}-windres)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZORVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program links the C++ and GCC run-times and the thread library statically, so that an
# .exe needs no DLL beside it (msvcrt.dll and KERNEL32.dll are Windows' own).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

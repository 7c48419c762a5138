# Cross compilation for 32-bit Windows with mingw-w64 in its posix thread
# model, whose standard library has std::thread and std::mutex: the maker's
# release tool runs the simulated Windows, which gives each process a thread.
# setup.exe keeps the win32 thread model (mingw-i686.cmake). Programs link
# the thread library statically, so no DLL is needed beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

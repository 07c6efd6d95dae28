# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64, libz-mingw-w64-dev).
# The programs are linked statically, so that they run under Wine without the compiler's DLLs, and are
# run through wine wherever CMake runs a built program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTA_MINGW_TRIPLE x86_64-w64-mingw32)
# The POSIX thread model's compiler, when installed, has std::thread and std::mutex for GoogleTest.
find_program(CMAKE_C_COMPILER NAMES ${KESTA_MINGW_TRIPLE}-gcc-posix ${KESTA_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KESTA_MINGW_TRIPLE}-g++-posix ${KESTA_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KESTA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KESTA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

find_program(KESTA_WINE wine)
if(KESTA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTA_WINE})
endif()

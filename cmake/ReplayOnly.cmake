# The replay reader and its portable tests alone: plain C++ and zlib, with GoogleTest built from its
# sources. `make windows-check` builds this with the mingw-w64 toolchain (cmake/mingw-w64.cmake) and
# runs the tests under Wine.
find_package(ZLIB REQUIRED)

# GoogleTest from the sources Debian ships (package googletest), built with its own flags.
set(KESTA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
get_directory_property(kesta_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${KESTA_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kesta_options}")

add_subdirectory(src/replay)
add_library(kesta_fixtures STATIC tests/fixtures/ReplayWriter.cpp tests/fixtures/Json.cpp)
target_include_directories(kesta_fixtures PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(kesta_fixtures PUBLIC ZLIB::ZLIB)
add_subdirectory(tests/replay)

# libpng, built for mingw by scripts/setup-machine.sh, and mingw's zlib.
set(LUMAREN_PNG_PREFIX "${CMAKE_SOURCE_DIR}/third_party/libpng-mingw" CACHE PATH
    "Prefix of libpng built for mingw")
find_library(LUMAREN_PNG_LIBRARY NAMES libpng16.a PATHS "${LUMAREN_PNG_PREFIX}/lib"
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(LUMAREN_PNG_INCLUDE png.h PATHS "${LUMAREN_PNG_PREFIX}/include" NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_library(LUMAREN_ZLIB_LIBRARY NAMES libz.a REQUIRED)

add_library(lumaren_png INTERFACE)
target_include_directories(lumaren_png SYSTEM INTERFACE "${LUMAREN_PNG_INCLUDE}")
target_link_libraries(lumaren_png INTERFACE "${LUMAREN_PNG_LIBRARY}" "${LUMAREN_ZLIB_LIBRARY}")

# GoogleTest from Debian's sources, built with the same compiler.
set(LUMAREN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")

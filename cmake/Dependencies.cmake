# lumaren_prebuilt(NAME PREFIX_VARIABLE DEFAULT_PREFIX LIBRARY HEADER ...):
# an INTERFACE target NAME for a static library that scripts/setup-machine.sh
# built for mingw into a prefix of its own; further arguments are linked too.
function(lumaren_prebuilt name prefix_variable default_prefix library header)
  set(${prefix_variable} "${default_prefix}" CACHE PATH "Prefix of ${library} built for mingw")
  find_library(${name}_LIBRARY NAMES ${library} PATHS "${${prefix_variable}}/lib"
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_path(${name}_INCLUDE ${header} PATHS "${${prefix_variable}}/include" NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE "${${name}_INCLUDE}")
  target_link_libraries(${name} INTERFACE "${${name}_LIBRARY}" ${ARGN})
endfunction()

# The set-up script's prefixes: plain names for 64-bit, -i686 for 32-bit.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(LUMAREN_THIRD_PARTY_SUFFIX -i686)
else()
  set(LUMAREN_THIRD_PARTY_SUFFIX "")
endif()

# libpng and mingw's zlib: PNG screenshots.
find_library(LUMAREN_ZLIB_LIBRARY NAMES libz.a REQUIRED)
lumaren_prebuilt(lumaren_png LUMAREN_PNG_PREFIX "${CMAKE_SOURCE_DIR}/third_party/libpng-mingw${LUMAREN_THIRD_PARTY_SUFFIX}"
                 libpng16.a png.h "${LUMAREN_ZLIB_LIBRARY}")
# libyuv: scaling and colour conversion of frames.
lumaren_prebuilt(lumaren_yuv LUMAREN_YUV_PREFIX "${CMAKE_SOURCE_DIR}/third_party/libyuv-mingw${LUMAREN_THIRD_PARTY_SUFFIX}"
                 libyuv.a libyuv.h)

# GoogleTest from Debian's sources, built with the same compiler.
set(LUMAREN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")

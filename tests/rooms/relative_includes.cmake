# No source file of SOURCE_DIR reaches another folder by a relative include
# ("../x.h"), which would get round the rooms' include roots.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(found "")
foreach(f IN LISTS sources)
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  foreach(line IN LISTS lines)
    string(APPEND found "${f}: ${line}\n")
  endforeach()
endforeach()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "relative includes across folders:\n${found}")
endif()

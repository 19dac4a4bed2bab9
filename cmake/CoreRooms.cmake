# The core's rooms as libraries. Each folder of src/core is a room; its README's "May
# use" line names the rooms it may use (RoomReadmes.cmake), and its library
# penrook_core_<room> links those and no other. A room's headers are reached as
# "core/<room>/x.h" through an include root of its own (rooms/<room>/core/<room> in the
# build folder, a link to the source folder), which only the room and the libraries
# linking it see, so an include of a room a room does not link fails to build.

set(PENROOK_ROOMS_DIR ${CMAKE_BINARY_DIR}/rooms)

# The include root rooms/<name>/<link> whose <link> points at the source folder <source>.
function(penrook_include_root name link source)
  set(root ${PENROOK_ROOMS_DIR}/${name})
  get_filename_component(parent ${root}/${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${source} ${root}/${link} SYMBOLIC)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/RoomReadmes.cmake)
penrook_read_rooms(${CMAKE_SOURCE_DIR}/src/core)
foreach(room IN LISTS PENROOK_CORE_ROOMS)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/core/${room}/README.md)
endforeach()

foreach(room IN LISTS PENROOK_CORE_ROOMS)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/core/${room}/*.cpp)
  # A room of headers only is an interface library.
  if(sources)
    add_library(penrook_core_${room} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(penrook_core_${room} INTERFACE)
    set(scope INTERFACE)
  endif()
  penrook_include_root(${room} core/${room} ${CMAKE_SOURCE_DIR}/src/core/${room})
  target_include_directories(penrook_core_${room} ${scope} ${PENROOK_ROOMS_DIR}/${room})
  target_link_libraries(penrook_core_${room} ${scope} nlohmann_json::nlohmann_json)
  foreach(used IN LISTS PENROOK_ROOM_USES_${room})
    target_link_libraries(penrook_core_${room} ${scope} penrook_core_${used})
  endforeach()
endforeach()

# The whole core, for the shell, the tests, the benchmarks and the fuzzers.
add_library(penrook_core INTERFACE)
list(TRANSFORM PENROOK_CORE_ROOMS PREPEND penrook_core_ OUTPUT_VARIABLE _room_targets)
target_link_libraries(penrook_core INTERFACE ${_room_targets})

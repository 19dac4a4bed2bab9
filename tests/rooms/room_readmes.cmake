# The rooms' README lines as the build reads them (cmake/RoomReadmes.cmake): each case
# writes a core folder of READMEs into WORK_DIR and expects either the rooms each may
# use or an error that says what is wrong.
cmake_minimum_required(VERSION 3.25)
set(reader ${CMAKE_CURRENT_LIST_DIR}/../../cmake/RoomReadmes.cmake)
set(failures "")

# case(<name> <expected output or error> <room> <README line> ...)
function(case name expected)
  set(core ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${core})
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args room line)
    file(WRITE ${core}/${room}/README.md "What the room holds.\n${line}\n")
  endwhile()
  execute_process(COMMAND ${CMAKE_COMMAND} -DCORE_DIR=${core} -P ${reader}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps its error messages: compare with every run of white space as one.
  string(REGEX REPLACE "[ \t\n]+" " " out "${out}")
  string(REGEX REPLACE "[ \t\n]+" " " expected "${expected}")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    set(failures "${failures}${name}: expected\n${expected}\ngot\n${out}\n" PARENT_SCOPE)
  endif()
endfunction()

case(named_rooms "base: \nfiles: base\nseam: base\nskills: base files seam\ntop: base files seam skills\n"
  base "Uses nothing else of the program."
  files "May use `base/`."
  seam "May use `base/`. The bar it installs is `files/`' data, only declared here."
  skills "May use `base/`, `files/` and `seam/` (for the `Shell` seam)."
  top "The top room of the core: may use every other room of `core/`.")
case(unknown_room "names the room pdf/"
  base "Uses nothing else of the program."
  files "May use `base/` and `pdf/`.")
case(room_left_out "skills/README.md should name base/"
  base "Uses nothing else of the program."
  files "May use `base/`."
  skills "May use `files/`.")
case(circle "in turn"
  base "May use `files/`."
  files "May use `base/`.")
case(no_line "has no line saying which rooms it may use"
  base "Holds the ground floor.")

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()

# Fails when two folders of the widgets include each other's headers, one way and back: shared widgets
# belong in a folder below both. A folder is the first level under UI_DIR (ui/settings/plugins is
# ui/settings); includes are read as "ui/<folder>/...".
#   cmake -DUI_DIR=<dir> -P CheckUiIncludeDirections.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT UI_DIR OR NOT IS_DIRECTORY ${UI_DIR})
  message(FATAL_ERROR "CheckUiIncludeDirections: UI_DIR is not a folder: ${UI_DIR}")
endif()

set(edges)
file(GLOB_RECURSE sources RELATIVE ${UI_DIR} ${UI_DIR}/*.h ${UI_DIR}/*.cpp ${UI_DIR}/*.inc)
if(NOT sources)
  message(FATAL_ERROR "CheckUiIncludeDirections: no source files under ${UI_DIR}")
endif()
foreach(source ${sources})
  string(REGEX REPLACE "/.*$" "" from "${source}")
  file(STRINGS ${UI_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"ui/[A-Za-z0-9_]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"ui/([A-Za-z0-9_]+)/.*$" "\\1" to "${line}")
    if(NOT to STREQUAL from)
      list(APPEND edges "${from}>${to}")
      set(example_${from}_${to} "${source} includes ${line}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES edges)

set(both)
foreach(edge ${edges})
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if("${to}>${from}" IN_LIST edges AND from STRLESS to)
    list(APPEND both "${from} <-> ${to}: ${example_${from}_${to}}, and ${example_${to}_${from}}")
  endif()
endforeach()

if(both)
  list(JOIN both "\n  " listed)
  message(FATAL_ERROR "Folders of ${UI_DIR} include each other both ways:\n  ${listed}")
endif()
list(LENGTH sources count)
list(JOIN edges " " listed)
message(STATUS "CheckUiIncludeDirections: ${count} files, one direction each: ${listed}")

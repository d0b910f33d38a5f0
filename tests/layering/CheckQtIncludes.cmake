# Fails when a source file below one of SOURCE_DIRS includes a header of a forbidden Qt module: by the
# module's folder (<QtGui/qcolor.h>, <QtGui>) or by a header name only that module has (<QColor>,
# <qfont.h>). Linking the model's layers to QtCore alone does not show this: Qt's include root is on
# every Qt target's path, so <QtGui/QColor> would still compile.
#   cmake -DSOURCE_DIRS=<dir,...> -DQT_INCLUDE_ROOT=<dir> -DFORBIDDEN_MODULES=<QtGui,...> -P CheckQtIncludes.cmake
# (lists separated by commas, which pass through a test's command line unsplit)

cmake_minimum_required(VERSION 3.25)

foreach(variable SOURCE_DIRS QT_INCLUDE_ROOT FORBIDDEN_MODULES)
  if(NOT ${variable})
    message(FATAL_ERROR "CheckQtIncludes: ${variable} is not set")
  endif()
endforeach()
string(REPLACE "," ";" SOURCE_DIRS "${SOURCE_DIRS}")
string(REPLACE "," ";" FORBIDDEN_MODULES "${FORBIDDEN_MODULES}")

set(forbidden_names)
foreach(module ${FORBIDDEN_MODULES})
  if(NOT IS_DIRECTORY ${QT_INCLUDE_ROOT}/${module})
    message(FATAL_ERROR "CheckQtIncludes: no headers of ${module} under ${QT_INCLUDE_ROOT}")
  endif()
  file(GLOB names RELATIVE ${QT_INCLUDE_ROOT}/${module} ${QT_INCLUDE_ROOT}/${module}/*)
  list(APPEND forbidden_names ${names})
endforeach()

set(offences)
set(checked 0)
foreach(dir ${SOURCE_DIRS})
  file(GLOB_RECURSE sources ${dir}/*.h ${dir}/*.cpp ${dir}/*.inc)
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
      string(REGEX REPLACE "/.*$" "" first "${header}")
      if(first IN_LIST FORBIDDEN_MODULES OR (header STREQUAL first AND header IN_LIST forbidden_names))
        list(APPEND offences "${source}: #include <${header}>")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "CheckQtIncludes: no source files under ${SOURCE_DIRS}")
endif()
if(offences)
  list(JOIN offences "\n  " listed)
  message(FATAL_ERROR "Headers of ${FORBIDDEN_MODULES} included where only QtCore may be:\n  ${listed}")
endif()
message(STATUS "CheckQtIncludes: ${checked} files, none includes ${FORBIDDEN_MODULES}")

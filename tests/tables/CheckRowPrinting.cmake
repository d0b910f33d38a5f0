# Fails when a test program has a table row that GoogleTest can print only as its bytes (a row type
# with no PrintTo), so that a failing row would not say which case it is. Reads each program's list
# of tests, where GoogleTest prints every row.
#   cmake -DPROGRAMS=<program>|<program>... -P CheckRowPrinting.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT PROGRAMS)
  message(FATAL_ERROR "CheckRowPrinting: PROGRAMS names no test program")
endif()

string(REPLACE "|" ";" programs "${PROGRAMS}")
set(found)
foreach(program ${programs})
  execute_process(COMMAND ${program} --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "CheckRowPrinting: ${program} --gtest_list_tests failed (${result}): ${errors}")
  endif()
  get_filename_component(name ${program} NAME)
  # Rows print what they hold, which may break a CMake list apart; only the names are reported.
  string(REPLACE ";" "_" listing "${listing}")
  string(REPLACE "[" "_" listing "${listing}")
  string(REPLACE "]" "_" listing "${listing}")
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(suite)
  foreach(line ${lines})
    if(line MATCHES "^[^ ]")
      set(suite "${line}")
    elseif(line MATCHES "^  ([^ ]+) +# GetParam\\(\\) = [0-9]+-byte object")
      list(APPEND found "${name}: ${suite}${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()

if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "Table rows that print as bytes; give the row type a PrintTo:\n  ${lines}")
endif()

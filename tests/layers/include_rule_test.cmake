# The include rule (cmake/ZmIncludeRule.cmake) over small source trees of its own:
#   cmake -DRULE=<the rule's script> -DWORK=<a scratch folder> -P include_rule_test.cmake
# Each case writes a tree, one source with one include among headers that exist ("also
# present", comma-separated), and expects the rule to pass or to name the source and the include.
cmake_minimum_required(VERSION 3.25)

set(zm_rule_cases
  # source              include                 also present                 expected
  "tools/x/a.cpp"       "tools/x/a.h"           ""                           passes
  "tools/x/a.cpp"       "y/b.h"                 "tools/x/y/b.h"              refused
  "tools/x/a.cpp"       "a.h"                   ""                           refused
  "tools/x/a.cpp"       "../x/a.h"              ""                           refused
  "tools/x/a.cpp"       "tools/x/../x/a.h"      ""                           refused
  "tools/x/a.cpp"       "tools/x/none.h"        ""                           refused
  "tests/t.cpp"         "engine/e.h"            "engine/e.h,tests/engine/e.h" refused
  "tests/t.cpp"         "engine/e.h"            "engine/e.h"                 passes
  "tests/c.c"           "Public.h"              "include/Public.h"           passes
  "include/Public.h"    "PublicModes.h"         "include/PublicModes.h"      passes
  "bench/b.h"           "b_scene.h"             "bench/b_scene.h"            refused
)

string(RANDOM LENGTH 12 salt)
set(root "${WORK}/include_rule_${salt}")
set(failures)
set(index 0)
while(zm_rule_cases)
  list(POP_FRONT zm_rule_cases source header present expected)
  math(EXPR index "${index} + 1")
  set(tree "${root}/${index}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/tools/x/a.h" "#pragma once\n")
  string(REPLACE "," ";" present "${present}")
  foreach(file IN LISTS present)
    file(WRITE "${tree}/${file}" "#pragma once\n")
  endforeach()
  file(WRITE "${tree}/${source}" "#pragma once\n#include <vector>\n  #  include \"${header}\"  // why\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -P "${RULE}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(case "case ${index}: ${source} including \"${header}\"")
  if(expected STREQUAL "passes" AND NOT result EQUAL 0)
    list(APPEND failures "${case} was refused:\n${out}")
  elseif(expected STREQUAL "refused")
    string(FIND "${out}" "${source}: #include \"${header}\"" named)
    if(result EQUAL 0 OR named EQUAL -1)
      list(APPEND failures "${case} was not refused by name:\n${out}")
    endif()
  endif()
endwhile()
file(REMOVE_RECURSE "${root}")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()

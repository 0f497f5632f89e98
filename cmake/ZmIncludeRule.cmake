# The include rule, run as a script (cmake -DROOT=<source root> -P ZmIncludeRule.cmake): every
# quoted include in the C and C++ files under ROOT names its header by the path from ROOT, so
# that it resolves only through the include views (zm_library). A quoted include is looked up
# next to the including file first; a path from anywhere else (a child library's "avi/x.h", a
# neighbour's "x.h") would pass by the views and reach a library the file does not link.
# Allowed besides: the bare names of the public headers in include/, as their clients write
# them. Fails with one line per include that breaks the rule.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ZmIncludeRule.cmake: give -DROOT=<source root>")
endif()

# The folders of our own sources: every top-level folder but the build trees and hidden ones.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
set(patterns)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${ROOT}/${entry}" AND NOT entry MATCHES "^(build.*|[.].*)$")
    list(APPEND patterns "${ROOT}/${entry}/*.h" "${ROOT}/${entry}/*.c" "${ROOT}/${entry}/*.cpp")
  endif()
endforeach()
set(sources)
if(patterns)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${patterns})
endif()
file(GLOB public_headers RELATIVE "${ROOT}/include" "${ROOT}/include/*.h")

set(broken)
foreach(source IN LISTS sources)
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(folder "${source}" DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(header IN_LIST public_headers)
      continue()
    endif()
    if(NOT EXISTS "${ROOT}/${header}" OR header MATCHES "(^|/)[.][.]?/")
      list(APPEND broken "${source}: #include \"${header}\" does not name a file by its path from the source root")
    elseif(folder AND EXISTS "${ROOT}/${folder}/${header}")
      # Found next to the file before the views are searched: another file than meant.
      list(APPEND broken "${source}: #include \"${header}\" also names ${folder}/${header}")
    endif()
  endforeach()
endforeach()

if(broken)
  list(JOIN broken "\n" text)
  message(NOTICE "${text}")
  message(FATAL_ERROR "quoted includes name their headers by the path from the source root")
endif()

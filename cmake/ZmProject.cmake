# Compiler settings shared by every target of our own code, and zm_library, which
# makes each folder one library and keeps its includes to the layers it links.

option(ZM_WARNINGS_AS_ERRORS "Treat warnings in our own code as errors" ON)

add_library(zm_warnings INTERFACE)
target_compile_options(zm_warnings INTERFACE -Wall -Wextra)
if(ZM_WARNINGS_AS_ERRORS)
  target_compile_options(zm_warnings INTERFACE -Werror)
endif()

if(WIN32)
  target_compile_definitions(zm_warnings INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

if(ZM_SANITIZE)
  add_compile_options(-fsanitize=${ZM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZM_SANITIZE})
endif()

# Include views. Nothing has the source root on its include path. A target's view is
# a folder in the build tree holding links, under the folder's path from the source
# root, to what the target may include; a target that links others gets their views
# too. So "#include "filter/framerate_converter.h"" resolves only in a target that links
# the filter, and an include that runs up the layers fails to compile.
set(ZM_INCLUDE_VIEWS ${PROJECT_BINARY_DIR}/include-views)

# zm_view_link(TARGET PATH): links PATH (from the source root) into TARGET's view.
function(zm_view_link target path)
  set(link ${ZM_INCLUDE_VIEWS}/${target}/${path})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(IS_SYMLINK ${link})
    return()
  endif()
  if(EXISTS ${link})
    # A view laid out otherwise before: through one of its links this path is a file
    # of the source tree, which must not be replaced.
    message(FATAL_ERROR "stale include view ${ZM_INCLUDE_VIEWS}/${target}: remove that folder")
  endif()
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${link} SYMBOLIC)
endfunction()

# zm_include_view(TARGET SCOPE FOLDER): gives TARGET (PUBLIC, PRIVATE or INTERFACE) the
# view of all of FOLDER, a path from the source root, subfolders included.
function(zm_include_view target scope folder)
  zm_view_link(${target} ${folder})
  target_include_directories(${target} ${scope} ${ZM_INCLUDE_VIEWS}/${target})
endfunction()

# zm_library_view(TARGET SCOPE FOLDER): the view of a library's folder: its files and
# its subfolders, except a subfolder with a CMakeLists.txt of its own, which is another
# library that this one does not see unless it links it. (An include that would pass by
# the view, next to the including file, is refused by zm_include_rule.)
function(zm_library_view target scope folder)
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${folder}/*)
  foreach(entry IN LISTS entries)
    set(path ${PROJECT_SOURCE_DIR}/${entry})
    if(IS_DIRECTORY ${path} AND EXISTS ${path}/CMakeLists.txt)
      continue()
    endif()
    zm_view_link(${target} ${entry})
  endforeach()
  target_include_directories(${target} ${scope} ${ZM_INCLUDE_VIEWS}/${target})

  # Links of entries gone or become libraries of their own since the last configuration.
  file(GLOB linked LIST_DIRECTORIES true RELATIVE ${ZM_INCLUDE_VIEWS}/${target}
       ${ZM_INCLUDE_VIEWS}/${target}/${folder}/*)
  foreach(link IN LISTS linked)
    set(path ${PROJECT_SOURCE_DIR}/${link})
    if(IS_SYMLINK ${ZM_INCLUDE_VIEWS}/${target}/${link} AND
       (NOT EXISTS ${path} OR EXISTS ${path}/CMakeLists.txt))
      file(REMOVE ${ZM_INCLUDE_VIEWS}/${target}/${link})
    endif()
  endforeach()
endfunction()

# zm_library(NAME [DIR FOLDER] [SOURCES ...] [LIBS ...] [OBJECT]): the library of one
# folder of our own code.
#   DIR      the folder, a path from the source root (default: the current one). It is
#            what the library and everything that links it may include from it, less
#            the subfolders that are libraries of their own.
#   SOURCES  default: the folder's *.cpp. A folder without sources makes an INTERFACE
#            library (headers only).
#   LIBS     the libraries it uses. A library of ours (zm_*) must be declared before
#            this one, so dependencies follow the order of declaration: the layers go
#            in that order in the top CMakeLists.txt, and a cycle cannot be written.
#   OBJECT   an object library (its objects go into a module) instead of a static one.
function(zm_library name)
  cmake_parse_arguments(ARG "OBJECT" "DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_DIR)
    file(RELATIVE_PATH ARG_DIR ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${ARG_DIR})
    message(FATAL_ERROR "zm_library(${name}): no folder ${ARG_DIR}")
  endif()
  if(NOT DEFINED ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  endif()
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^zm_" AND NOT TARGET ${lib})
      message(FATAL_ERROR "zm_library(${name}): ${lib} is not declared before it; "
                          "a library uses only the layers below it")
    endif()
  endforeach()

  if(NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  else()
    if(ARG_OBJECT)
      add_library(${name} OBJECT ${ARG_SOURCES})
    else()
      add_library(${name} STATIC ${ARG_SOURCES})
    endif()
    set(scope PUBLIC)
  endif()
  target_link_libraries(${name} ${scope} zm_warnings ${ARG_LIBS})
  zm_library_view(${name} ${scope} ${ARG_DIR})
  set_property(TARGET ${name} PROPERTY ZM_FOLDER ${ARG_DIR})
endfunction()

# zm_include_rule(): every quoted include of our sources names its header by the path from
# the source root (cmake/ZmIncludeRule.cmake). A quoted include is looked up next to the
# including file before the include path, so a header of a child library or a neighbour
# folder would otherwise compile without the view. Checked whenever a source changes, before
# anything of ours compiles (every target links zm_warnings); a breach fails the build.
function(zm_include_rule)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*)
  set(patterns)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${entry} AND NOT entry MATCHES "^(build.*|[.].*)$")
      foreach(extension IN ITEMS h c cpp)
        list(APPEND patterns ${PROJECT_SOURCE_DIR}/${entry}/*.${extension})
      endforeach()
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  set(stamp ${PROJECT_BINARY_DIR}/include_rule.stamp)
  set(script ${PROJECT_SOURCE_DIR}/cmake/ZmIncludeRule.cmake)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${script}
    COMMENT "Checking that quoted includes start at the source root"
    VERBATIM)
  add_custom_target(zm_include_rule ALL DEPENDS ${stamp})
  add_dependencies(zm_warnings zm_include_rule)
endfunction()

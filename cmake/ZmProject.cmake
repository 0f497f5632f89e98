# Compiler settings shared by every target of our own code.

option(ZM_WARNINGS_AS_ERRORS "Treat warnings in our own code as errors" ON)

add_library(zm_warnings INTERFACE)
target_compile_options(zm_warnings INTERFACE -Wall -Wextra)
if(ZM_WARNINGS_AS_ERRORS)
  target_compile_options(zm_warnings INTERFACE -Werror)
endif()
target_include_directories(zm_warnings INTERFACE ${PROJECT_SOURCE_DIR})

if(WIN32)
  target_compile_definitions(zm_warnings INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

if(ZM_SANITIZE)
  add_compile_options(-fsanitize=${ZM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZM_SANITIZE})
endif()

# zm_library(NAME SOURCES... [LIBS ...]): a static library of our own code.
function(zm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC zm_warnings ${ARG_LIBS})
endfunction()

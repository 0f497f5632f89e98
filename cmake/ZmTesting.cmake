# GoogleTest for both targets. The host uses Debian's libgtest-dev; the Windows
# build compiles GoogleTest from Debian's googletest sources with the cross compiler.

if(CMAKE_CROSSCOMPILING AND WIN32)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(ZM_GTEST_LIBS GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gmock ALIAS gmock)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
  set(ZM_GTEST_LIBS GTest::gtest GTest::gmock GTest::gtest_main)
endif()
include(GoogleTest)

# The tests may include from every folder of tests/; what they test they link.
add_library(zm_test_tree INTERFACE)
zm_include_view(zm_test_tree INTERFACE tests)

# zm_test(NAME SOURCES... LIBS ... [LABELS ...] [PROPERTIES ...] [HOST_ONLY]): one GoogleTest
# binary, each case a ctest test. Cases are listed when ctest runs, so the Windows binaries
# need Wine only then. PROPERTIES are extra ctest properties of every case.
function(zm_test name)
  cmake_parse_arguments(ARG "HOST_ONLY" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  if(ARG_HOST_ONLY AND WIN32)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zm_warnings zm_test_tree ${ARG_LIBS} ${ZM_GTEST_LIBS})
  set(properties TIMEOUT 120 ${ARG_PROPERTIES})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# GoogleTest: Debian's libgtest-dev natively; its sources built with the
# cross compiler for the Windows test programs.
if(WIN32)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Debian's googletest package puts the sources under <prefix>/src; the
  # cross build's find root (the mingw sysroot) has none, so the host's
  # prefixes are searched.
  find_path(KMR_GOOGLETEST_SOURCE_DIR
    NAMES googletest/include/gtest/gtest.h
    PATH_SUFFIXES src/googletest
    HINTS ENV GOOGLETEST_SOURCE_DIR
    NO_CMAKE_FIND_ROOT_PATH
    DOC "GoogleTest sources, built with the cross compiler")
  if(NOT KMR_GOOGLETEST_SOURCE_DIR)
    message(FATAL_ERROR "GoogleTest sources not found; run scripts/bootstrap.sh (package googletest) "
                        "or set GOOGLETEST_SOURCE_DIR")
  endif()
  add_subdirectory("${KMR_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()

# kmr_add_test(NAME sources... [LIBS libs...]): one test program, run by
# CTest (under Wine in the Windows build, through the cross emulator).
function(kmr_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kmr_test_support GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

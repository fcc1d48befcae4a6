# vt_add_test(<name> SOURCES ... [LIBS ...]): one GoogleTest binary, registered
# with CTest. Tests find the shared fixtures through VT_SHARED_DIR and run with
# a fixed time zone and locale so that results never depend on the machine.
set(VT_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" CACHE PATH "The shared folder beside the checkout (real fixtures)")
function(vt_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VT_SHARED_DIR="${VT_SHARED_DIR}"
    VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8;LANG=C.UTF-8"
    TIMEOUT 900)
endfunction()

# vt_add_test(<name> [QT|GUI] SOURCES ... [LIBS ...]): one GoogleTest binary,
# registered with CTest. Tests run with VT_SHARED_DIR in their environment
# (the real fixtures, found through support/RealFixtures.h) and with a fixed
# time zone and locale so that results never depend on the machine.
#   QT   the binary's main creates a QCoreApplication (headless model tests)
#   GUI  the binary's main creates a QApplication on the offscreen platform
#        with the application's fonts, style and fixed appearance
# The shared folder of real fixtures, kept in the cache: "shared" beside the
# checkout, or $VT_SHARED_DIR when the tree is first configured. Only
# -DVT_SHARED_DIR changes it later (scripts/run and scripts/test pass it when
# VT_SHARED_DIR is set), so a CMake run started by ninja, whatever its
# environment, keeps the folder the tree was given.
if(NOT "$ENV{VT_SHARED_DIR}" STREQUAL "")
  get_filename_component(_vt_shared_default "$ENV{VT_SHARED_DIR}" ABSOLUTE)
else()
  get_filename_component(_vt_shared_default "${PROJECT_SOURCE_DIR}/../shared" ABSOLUTE)
endif()
set(VT_SHARED_DIR "${_vt_shared_default}" CACHE PATH "The shared folder of real fixtures")
function(vt_add_test name)
  cmake_parse_arguments(ARG "QT;GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(env "TZ=UTC;LC_ALL=C.UTF-8;LANG=C.UTF-8;VT_SHARED_DIR=${VT_SHARED_DIR}")
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vt_test_gui_main GTest::gtest GTest::gmock)
    list(APPEND env "QT_QPA_PLATFORM=offscreen" "VT_REDUCE_MOTION=1" "QT_LOGGING_RULES=qt.qpa.*=false")
  elseif(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} vt_test_qt_main GTest::gtest GTest::gmock)
    list(APPEND env "QT_LOGGING_RULES=qt.qpa.*=false")
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
  if(ARG_GUI OR ARG_QT)
    # Runs Qt's event loop and thread pool: see scripts/test on ThreadSanitizer.
    set_tests_properties(${name} PROPERTIES LABELS qt)
  endif()
endfunction()

find_package(GTest REQUIRED)
include(GoogleTest)

# tavrel_add_test(NAME SOURCES... LIBS libs... [GUI] [THREADS])
# Declares one test executable; GUI tests run on Qt's offscreen platform. THREADS marks tests
# that run workers, the simulator or a listener thread: they carry the ctest label "threads",
# which the ThreadSanitizer run selects.
function(tavrel_add_test name)
  cmake_parse_arguments(ARG "GUI;THREADS" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_GUI)
    # GUI tests need a QApplication before the first widget: their main creates one.
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${name} PRIVATE tavrel_options ${ARG_LIBS} GTest::gtest)
    # The tests include the generated form headers, which must exist before they compile.
    add_dependencies(${name} tavrel_ui_autogen)
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tavrel_options ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Only properties with a value: an empty one would vanish from the list and shift the rest.
  set(properties TIMEOUT 120)
  if(ARG_GUI)
    list(APPEND properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  if(ARG_THREADS)
    list(APPEND properties LABELS threads)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

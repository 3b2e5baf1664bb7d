# Helpers shared by the tests, benchmarks and fuzzers.

# velmora_test_suite(NAME SOURCES... [LIBS ...] [GUI])
# One GoogleTest executable; its cases are registered with ctest one by one.
# GUI suites link the application library and the GUI test helpers, whose entry initialises
# the toolkit; they are skipped when GTK is off.
function(velmora_test_suite name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_GUI AND NOT VELMORA_GTK)
    return()
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  # The helpers first: the core (static, or inside the application library) comes after
  # everything that uses it.
  if(ARG_GUI)
    # Also the suites' common entry (support/gui_main.cpp).
    target_link_libraries(${name} PRIVATE velmora_gui_test_support)
  elseif(TARGET velmora_test_support)
    target_link_libraries(${name} PRIVATE velmora_test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE app)
  else()
    target_link_libraries(${name} PRIVATE velmora_core)
  endif()
  if(NOT ARG_GUI)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "$<IF:$<BOOL:${ARG_GUI}>,gui,core>")
endfunction()

# velmora_benchmark(NAME SOURCES... [LIBS ...] [GUI])
function(velmora_benchmark name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_GUI AND NOT VELMORA_GTK)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE app)
  else()
    target_link_libraries(${name} PRIVATE velmora_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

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

# velmora_resources(TARGET C_NAME MANIFEST [DEPENDS files...])
# Compiles a GResource manifest (paths in it relative to the project root) into C source
# that becomes part of TARGET; the resources are registered when TARGET is loaded.
function(velmora_resources target cname manifest)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
  set(generated ${CMAKE_BINARY_DIR}/generated/${cname}_resource.c)
  add_custom_command(OUTPUT ${generated}
    COMMAND ${GLIB_COMPILE_RESOURCES} --target=${generated} --generate-source
      --c-name=${cname} --sourcedir=${PROJECT_SOURCE_DIR} ${manifest}
    DEPENDS ${manifest} ${ARG_DEPENDS}
    COMMENT "Compiling the resources ${cname}")
  # A target of its own: TARGET may be defined in another directory.
  add_custom_target(${cname}_resources DEPENDS ${generated})
  target_sources(${target} PRIVATE ${generated})
  add_dependencies(${target} ${cname}_resources)
endfunction()

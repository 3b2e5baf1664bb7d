# Helpers shared by the tests, benchmarks and fuzzers.

# Tests and benchmarks keep line tables only in their debug information: enough for a
# backtrace with files and lines, and it halves what compiling them costs (their templates'
# full debug information is most of it). The libraries they test keep the build type's.
set(VELMORA_TEST_DEBUG_OPTIONS $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)

# velmora_test_pch(TARGET GUI)
# The suites share two precompiled headers, built once by the first GTK-free and the first
# GUI suite: GoogleTest and nlohmann-json, and for the GUI suites gtkmm as well.
function(velmora_test_pch target gui)
  if(gui)
    set(kind GUI)
    set(headers <gtest/gtest.h> <nlohmann/json.hpp> <gtkmm.h>)
  else()
    set(kind CORE)
    set(headers <gtest/gtest.h> <nlohmann/json.hpp>)
  endif()
  get_property(donor GLOBAL PROPERTY VELMORA_TEST_PCH_${kind})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY VELMORA_TEST_PCH_${kind} ${target})
  endif()
endfunction()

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
  target_compile_options(${name} PRIVATE ${VELMORA_TEST_DEBUG_OPTIONS})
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
  velmora_test_pch(${name} ${ARG_GUI})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "$<IF:$<BOOL:${ARG_GUI}>,gui,core>")
endfunction()

# velmora_folder_suite([GUI] [LIBS ...])
# The suite of one test folder: its *.cpp files, named after the folder's path below tests/
# (tests/core/views/dns -> test_core_views_dns).
function(velmora_folder_suite)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "test_${rel}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  velmora_test_suite(${name} SOURCES ${sources} ${ARGN})
  set(VELMORA_SUITE ${name} PARENT_SCOPE)
endfunction()

# velmora_subfolders()
# Adds every folder below this one that has a CMakeLists.txt.
macro(velmora_subfolders)
  file(GLOB velmora_subs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(velmora_sub ${velmora_subs})
    if(IS_DIRECTORY ${velmora_sub} AND EXISTS ${velmora_sub}/CMakeLists.txt)
      add_subdirectory(${velmora_sub})
    endif()
  endforeach()
endmacro()

# velmora_benchmark(NAME SOURCES... [LIBS ...] [GUI])
function(velmora_benchmark name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_GUI AND NOT VELMORA_GTK)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VELMORA_TEST_DEBUG_OPTIONS})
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
  # Generated C: the targets' precompiled headers are C++.
  set_source_files_properties(${generated} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  add_dependencies(${target} ${cname}_resources)
endfunction()

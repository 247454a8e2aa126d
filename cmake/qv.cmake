# qv_library(NAME DIR <folder> [DEPS ...])
# A static library of every .cpp in <folder> (not recursive); headers are included as "<folder>/x.h".
function(qv_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${A_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# qv_test(NAME DIR <folder under tests/> [DEPS ...] [LABELS ...])
# One GoogleTest executable of every .cpp below tests/<folder>, registered with CTest. Labels: unit (the
# default), lua, e2e, threaded.
function(qv_test name)
  cmake_parse_arguments(A "" "DIR;TIMEOUT" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${A_DIR}/*.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "qv_test(${name}): no test sources below tests/${A_DIR}")
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} qv_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # Label `threaded`: its code runs threads, so the ThreadSanitizer stage builds (target threaded_tests)
  # and runs it whole.
  if("threaded" IN_LIST A_LABELS)
    add_dependencies(threaded_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${A_TIMEOUT})
  # Labels are set once the tests are discovered: the discovery's own PROPERTIES drop all labels but one.
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${A_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

# qv_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark program (or a plain main when NOMAIN).
function(qv_bench name)
  cmake_parse_arguments(A "NOMAIN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  if(NOT A_NOMAIN)
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  endif()
endfunction()

# Framework layers each declare one library with qv_library(qv_<folder> DIR <folder> DEPS <the layer
# below>), in the order of layers.txt; a library never links one above it.

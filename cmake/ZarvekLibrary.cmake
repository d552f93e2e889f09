# zarvek_library(NAME DEPS...): one library per folder. Sources are every *.cpp
# in the folder; tests are every *.cpp under its tests/ folder, linked into
# NAME_tests and registered with ctest (when BUILD_TESTING is on).
function(zarvek_library name)
  file(GLOB lib_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(lib_sources)
    add_library(${name} STATIC ${lib_sources})
    zarvek_set_options(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources AND BUILD_TESTING)
    add_executable(${name}_tests ${test_sources})
    zarvek_set_options(${name}_tests)
    target_link_libraries(${name}_tests PRIVATE ${name} test_support GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "ZARVEK_DIST=${ZARVEK_DIST_DIR}")
  endif()
endfunction()

# zarvek_program(TARGET DOSNAME SOURCE DEPS...): a program of the package,
# stored in the distribution folder under its DOS name.
function(zarvek_program target dosname source)
  add_executable(${target} ${source})
  zarvek_set_options(${target})
  target_link_libraries(${target} PRIVATE ${ARGN})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${dosname} SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${ZARVEK_DIST_DIR})
  zarvek_static_runtime(${target})
endfunction()

# The C++ runtime linked into a program (curses comes as archives through
# platform): it starts faster and in less memory with only the C library to load.
function(zarvek_static_runtime target)
  if(ZARVEK_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,-O1)
  endif()
endfunction()


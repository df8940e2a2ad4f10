# nand_tests and nand_sweep. Both run with the top of the repository as their working directory.
enable_testing()
find_package(Threads REQUIRED)

# Built from source because no package has it for PowerPC. Being an archive, it gives its main only to a
# program that has none.
set(GOOGLETEST_DIR /usr/src/googletest CACHE PATH "The sources of GoogleTest and GoogleMock")
add_library(googletest STATIC
  ${GOOGLETEST_DIR}/googletest/src/gtest-all.cc
  ${GOOGLETEST_DIR}/googlemock/src/gmock-all.cc
  ${GOOGLETEST_DIR}/googlemock/src/gmock_main.cc)
target_include_directories(googletest SYSTEM
  PUBLIC ${GOOGLETEST_DIR}/googletest/include ${GOOGLETEST_DIR}/googlemock/include
  PRIVATE ${GOOGLETEST_DIR}/googletest ${GOOGLETEST_DIR}/googlemock)
target_compile_options(googletest PRIVATE -w -O1)
target_link_libraries(googletest PUBLIC Threads::Threads)

file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS tests/*.cpp)
file(GLOB support_sources CONFIGURE_DEPENDS tests/support/*.cpp)
file(GLOB sweep_sources CONFIGURE_DEPENDS tests/sweep/*.cpp)
list(REMOVE_ITEM test_sources ${support_sources} ${sweep_sources})

# A job's time goes into the module, the simulator and the rig; optimising the tests only slows the build.
set_source_files_properties(${test_sources} PROPERTIES COMPILE_OPTIONS -O0)
add_library(suite OBJECT ${support_sources} ${test_sources})
target_link_libraries(suite PUBLIC googletest)

# The optimised objects come first, so that the linker keeps their copy of each inline function.
set(test_libraries simulation $<TARGET_NAME_IF_EXISTS:job> suite)
add_executable(nand_tests)
target_link_libraries(nand_tests PRIVATE ${test_libraries})

if(CMAKE_CROSSCOMPILING)
  # The emulator translates the program anew in every process, so each process runs a share of the suite.
  set(shards 16)
  foreach(shard RANGE 1 ${shards})
    math(EXPR index "${shard} - 1")
    add_test(NAME shard_${shard} COMMAND nand_tests --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(shard_${shard} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
  return()
endif()

include(GoogleTest)
gtest_discover_tests(nand_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})

if(sweep_sources)
  # The tests' objects hold the table of known-good jobs that the sweep varies.
  add_executable(nand_sweep ${sweep_sources})
  target_link_libraries(nand_sweep PRIVATE ${test_libraries})
  add_test(NAME sweep_slice COMMAND nand_sweep --slice WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(sweep_slice PROPERTIES COST 1000)  # the longest test starts first
endif()

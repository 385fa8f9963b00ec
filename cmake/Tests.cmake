# GoogleTest suites run through CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

# Engine tests: plain C++, no JUCE, quick to build and run.
file(GLOB MIRELUNE_ENGINE_TEST_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/engine/*.cpp")
add_executable(MireluneEngineTests ${MIRELUNE_ENGINE_TEST_SOURCES})
target_link_libraries(MireluneEngineTests PRIVATE MireluneEngine GTest::gtest GTest::gtest_main mirelune_flags mirelune_juce8_warnings)
target_include_directories(MireluneEngineTests PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
gtest_discover_tests(MireluneEngineTests DISCOVERY_TIMEOUT 60)

# Processor and editor tests: link the plug-in's shared code, with its include paths and definitions.
file(GLOB MIRELUNE_PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/platform/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/helpers/*.cpp")
add_executable(MireluneTests ${MIRELUNE_PLUGIN_TEST_SOURCES})
mirelune_use_plugin_code(MireluneTests)
target_link_libraries(MireluneTests PRIVATE GTest::gtest)
target_compile_definitions(MireluneTests PRIVATE
    MIRELUNE_STATE_CASES_DIR="${PROJECT_SOURCE_DIR}/tests/processor/state-cases")
gtest_discover_tests(MireluneTests DISCOVERY_TIMEOUT 120)

# The state reader's fuzz target without libFuzzer: it writes its seeds, then replays them and
# the kept cases through the target's own checks, so the target keeps building with g++.
add_executable(MireluneStateFuzzReplay
    "${PROJECT_SOURCE_DIR}/tests/fuzz/StateReaderFuzzer.cpp"
    "${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayInputs.cpp")
mirelune_use_plugin_code(MireluneStateFuzzReplay)
set(MIRELUNE_FUZZ_SEEDS "${CMAKE_BINARY_DIR}/fuzz-seeds")
add_test(NAME StateFuzzTarget.WriteSeeds COMMAND MireluneStateFuzzReplay "--write-seeds=${MIRELUNE_FUZZ_SEEDS}")
add_test(NAME StateFuzzTarget.Replay
         COMMAND MireluneStateFuzzReplay "${MIRELUNE_FUZZ_SEEDS}" "${PROJECT_SOURCE_DIR}/tests/processor/state-cases")
set_tests_properties(StateFuzzTarget.WriteSeeds PROPERTIES FIXTURES_SETUP fuzzSeeds)
set_tests_properties(StateFuzzTarget.Replay PROPERTIES FIXTURES_REQUIRED fuzzSeeds)

# The editor in real windows, with JUCE's message loop running on the main thread as in a host
# and the tests on a thread of their own; under a virtual X server.
find_package(X11 REQUIRED)
file(GLOB MIRELUNE_DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/desktop/*.cpp")
add_executable(MireluneDesktopTests ${MIRELUNE_DESKTOP_TEST_SOURCES})
mirelune_use_plugin_code(MireluneDesktopTests)
target_link_libraries(MireluneDesktopTests PRIVATE GTest::gtest X11::X11 X11::Xtst)
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
    add_test(NAME DesktopTests.EditorWindows
             COMMAND ${XVFB_RUN} -a -s "-screen 0 2400x1600x24" $<TARGET_FILE:MireluneDesktopTests>)
    set_tests_properties(DesktopTests.EditorWindows PROPERTIES TIMEOUT 300 RESOURCE_LOCK xserver)
endif()

include(cmake/HostHarness.cmake)

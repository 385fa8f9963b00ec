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
    "${PROJECT_SOURCE_DIR}/tests/helpers/*.cpp")
add_executable(MireluneTests ${MIRELUNE_PLUGIN_TEST_SOURCES})
target_link_libraries(MireluneTests PRIVATE Mirelune MireluneEngine GTest::gtest)
target_include_directories(MireluneTests PRIVATE
    $<TARGET_PROPERTY:Mirelune,INCLUDE_DIRECTORIES>
    "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(MireluneTests PRIVATE
    $<TARGET_PROPERTY:Mirelune,COMPILE_DEFINITIONS>
    MIRELUNE_STATE_CASES_DIR="${PROJECT_SOURCE_DIR}/tests/processor/state-cases")
gtest_discover_tests(MireluneTests DISCOVERY_TIMEOUT 120)

include(cmake/HostHarness.cmake)

# The DSP core: plain C++ with no JUCE dependency, linked by the plug-in, the tests and the benchmarks.
file(GLOB MIRELUNE_ENGINE_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/engine/*.cpp")

add_library(MireluneEngine STATIC ${MIRELUNE_ENGINE_SOURCES})
target_include_directories(MireluneEngine PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(MireluneEngine PRIVATE mirelune_flags mirelune_juce8_warnings)

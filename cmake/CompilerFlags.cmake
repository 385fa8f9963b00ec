# Warnings and optimisation shared by every target of the project.
add_library(mirelune_flags INTERFACE)
target_link_libraries(mirelune_flags INTERFACE
    juce::juce_recommended_warning_flags
    juce::juce_recommended_config_flags)

# GCC runs the LTO link serially unless told to use the machine's cores.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(mirelune_flags INTERFACE $<$<CONFIG:Release>:-flto=auto>)
    target_link_libraries(mirelune_flags INTERFACE juce::juce_recommended_lto_flags)
endif()

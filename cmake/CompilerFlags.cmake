# Warnings and optimisation shared by every target of the project.
add_library(mirelune_flags INTERFACE)
target_link_libraries(mirelune_flags INTERFACE
    juce::juce_recommended_warning_flags
    juce::juce_recommended_config_flags)

# The engine's arithmetic is specified operation by operation: no fused multiply-add may
# change a rounding, whatever instruction set a function is compiled for.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(mirelune_flags INTERFACE -ffp-contract=off)
endif()

# The warnings that JUCE 8's recommended flags add. JUCE 7's own headers trip them, so they are
# turned on only where no JUCE header is read: the engine and its tests.
add_library(mirelune_juce8_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(mirelune_juce8_warnings INTERFACE -Wfloat-equal -Wmissing-field-initializers)
endif()

# GCC runs the LTO link serially unless told to use the machine's cores.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(mirelune_flags INTERFACE $<$<CONFIG:Release>:-flto=auto>)
    target_link_libraries(mirelune_flags INTERFACE juce::juce_recommended_lto_flags)
    # GCC 12 misreads JUCE's listener-list iterators once they are inlined across units.
    # The same goes for a bounded copy in the VST3 SDK's string code that JUCE compiles in.
    target_link_options(mirelune_flags INTERFACE -Wno-dangling-pointer -Wno-stringop-overflow)
endif()

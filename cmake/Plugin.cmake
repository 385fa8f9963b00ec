# The VST3 plug-in and its shared-code target.
juce_add_plugin(Mirelune
    COMPANY_NAME            "${MIRELUNE_COMPANY}"
    PRODUCT_NAME            "${MIRELUNE_PRODUCT}"
    PLUGIN_MANUFACTURER_CODE "${MIRELUNE_MANUFACTURER}"
    PLUGIN_CODE             "${MIRELUNE_PLUGIN_CODE}"
    VERSION                 "${MIRELUNE_VERSION}"
    FORMATS                 VST3
    IS_SYNTH                FALSE
    NEEDS_MIDI_INPUT        FALSE
    NEEDS_MIDI_OUTPUT       FALSE
    IS_MIDI_EFFECT          FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES         Fx
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB MIRELUNE_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/platform/*.cpp")
# The resource lookup goes with the generated resources (Assets.cmake).
list(REMOVE_ITEM MIRELUNE_PLUGIN_SOURCES "${PROJECT_SOURCE_DIR}/editor/EmbeddedResources.cpp")
target_sources(Mirelune PRIVATE ${MIRELUNE_PLUGIN_SOURCES})
target_include_directories(Mirelune PUBLIC "${PROJECT_SOURCE_DIR}")

target_compile_definitions(Mirelune PUBLIC
    # Set here because juce_add_plugin has no keyword for it.
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # A mix slider or value display drag sends each step as a gesture of its own inside the one
    # that its press opened; JUCE's debug builds would assert on that nesting.
    JUCE_DISABLE_AUDIOPROCESSOR_BEGIN_END_GESTURE_CHECKING=1)

target_link_libraries(Mirelune
    PRIVATE
        MireluneEngine
        juce::juce_audio_processors
        juce::juce_gui_basics
    PUBLIC
        mirelune_flags)

# Builds a test program on the plug-in's shared code, with its include paths and definitions.
function(mirelune_use_plugin_code target)
    target_link_libraries(${target} PRIVATE Mirelune MireluneEngine MireluneResources)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Mirelune,INCLUDE_DIRECTORIES>
        "${PROJECT_SOURCE_DIR}/tests")
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Mirelune,COMPILE_DEFINITIONS>)
endfunction()

# Installs the bundle where VST3 hosts on Linux look for it.
install(DIRECTORY "${CMAKE_BINARY_DIR}/Mirelune_artefacts/$<CONFIG>/VST3/Mirelune.vst3"
    DESTINATION "$ENV{HOME}/.vst3" USE_SOURCE_PERMISSIONS)

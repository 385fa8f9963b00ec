# A small VST3 host that loads the built bundle from disk and checks what a host sees.
juce_add_console_app(MireluneHostHarness PRODUCT_NAME "MireluneHostHarness")
target_sources(MireluneHostHarness PRIVATE
    "${PROJECT_SOURCE_DIR}/tests/host/HostHarnessTests.cpp"
    "${PROJECT_SOURCE_DIR}/tests/desktop/ScreenInput.cpp")
# The factory test reads the module's class descriptions through the VST3 interfaces JUCE bundles.
target_include_directories(MireluneHostHarness SYSTEM PRIVATE "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
# The panel's geometry is a plain header; the tests' helpers live under tests/.
target_include_directories(MireluneHostHarness PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
set(MIRELUNE_BUNDLE_PATH "${CMAKE_BINARY_DIR}/Mirelune_artefacts/$<CONFIG>/VST3/Mirelune.vst3")
target_compile_definitions(MireluneHostHarness PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    MIRELUNE_BUNDLE_PATH="${MIRELUNE_BUNDLE_PATH}")
target_link_libraries(MireluneHostHarness PRIVATE
    juce::juce_audio_processors
    GTest::gtest
    X11::X11
    X11::Xtst
    mirelune_flags)
add_dependencies(MireluneHostHarness Mirelune_VST3)

add_test(NAME HostHarness.Headless COMMAND MireluneHostHarness --gtest_filter=-HostEditor*)
set_tests_properties(HostHarness.Headless PROPERTIES TIMEOUT 300)

# The editor needs a real window: run that part under a virtual X server. xvfb-run -a can pick
# the same free display for two runs started at once, so they take turns.
if(XVFB_RUN)
    add_test(NAME HostHarness.EditorWindow
             COMMAND ${XVFB_RUN} -a -s "-screen 0 2400x1600x24" $<TARGET_FILE:MireluneHostHarness> --gtest_filter=HostEditor*)
    set_tests_properties(HostHarness.EditorWindow PROPERTIES TIMEOUT 300 RESOURCE_LOCK xserver)
endif()

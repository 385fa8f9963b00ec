# The state reader's coverage-guided fuzz target: libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer. Clang only; the default build and CI never include this file. Only
# this target is meant to be built here: the instrumented plug-in code does not link into the VST3.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MIRELUNE_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

add_executable(MireluneStateFuzzer "${PROJECT_SOURCE_DIR}/tests/fuzz/StateReaderFuzzer.cpp")
mirelune_use_plugin_code(MireluneStateFuzzer)
target_link_options(MireluneStateFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)

# The processor and the JUCE modules that its shared code compiles, the XML parser among them, are
# instrumented, and undefined behaviour stops the run like a crash. The engine stays plain: the
# art generator that the build runs links it too, and the target checks its output itself.
foreach(instrumented Mirelune MireluneStateFuzzer)
    target_compile_options(${instrumented} PRIVATE
        -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endforeach()

# The state reader never reaches JUCE's graphics and windowing modules, the largest of all: left
# plain, they add nothing to the coverage and compile in half the time.
foreach(module juce_graphics juce_gui_basics juce_gui_extra)
    set_source_files_properties("${JUCE_MODULES_DIR}/${module}/${module}.cpp" PROPERTIES
        COMPILE_OPTIONS "-fno-sanitize=address,undefined,fuzzer-no-link")
endforeach()

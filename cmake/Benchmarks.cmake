# Google Benchmark programs: built with the plug-in, run by hand (not part of CTest).
find_package(benchmark REQUIRED)

add_executable(MireluneBenchmarks "${PROJECT_SOURCE_DIR}/bench/ProcessorBenchmarks.cpp")
mirelune_use_plugin_code(MireluneBenchmarks)
target_link_libraries(MireluneBenchmarks PRIVATE benchmark::benchmark)

# Each module on its own, next to JUCE's own effects measured in the same run.
juce_add_console_app(MireluneModuleBenchmarks PRODUCT_NAME "MireluneModuleBenchmarks")
target_sources(MireluneModuleBenchmarks PRIVATE
    "${PROJECT_SOURCE_DIR}/bench/ModuleBenchmarks.cpp"
    "${PROJECT_SOURCE_DIR}/bench/PeerBenchmarks.cpp")
target_compile_definitions(MireluneModuleBenchmarks PRIVATE
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0)
target_link_libraries(MireluneModuleBenchmarks PRIVATE
    MireluneEngine
    juce::juce_dsp
    benchmark::benchmark
    benchmark::benchmark_main
    mirelune_flags)

# One full paint of the editor into an image.
add_executable(MireluneEditorBenchmarks "${PROJECT_SOURCE_DIR}/bench/EditorBenchmarks.cpp")
mirelune_use_plugin_code(MireluneEditorBenchmarks)
target_link_libraries(MireluneEditorBenchmarks PRIVATE benchmark::benchmark)

# Google Benchmark programs: built with the plug-in, run by hand (not part of CTest).
find_package(benchmark REQUIRED)

add_executable(MireluneBenchmarks "${PROJECT_SOURCE_DIR}/bench/ProcessorBenchmarks.cpp")
target_link_libraries(MireluneBenchmarks PRIVATE Mirelune MireluneEngine benchmark::benchmark)
target_include_directories(MireluneBenchmarks PRIVATE $<TARGET_PROPERTY:Mirelune,INCLUDE_DIRECTORIES> "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(MireluneBenchmarks PRIVATE $<TARGET_PROPERTY:Mirelune,COMPILE_DEFINITIONS>)

# Each module on its own: plain C++, no JUCE.
add_executable(MireluneModuleBenchmarks "${PROJECT_SOURCE_DIR}/bench/ModuleBenchmarks.cpp")
target_link_libraries(MireluneModuleBenchmarks PRIVATE MireluneEngine benchmark::benchmark benchmark::benchmark_main mirelune_flags)

# One full paint of the editor into an image.
add_executable(MireluneEditorBenchmarks "${PROJECT_SOURCE_DIR}/bench/EditorBenchmarks.cpp")
target_link_libraries(MireluneEditorBenchmarks PRIVATE Mirelune MireluneEngine benchmark::benchmark)
target_include_directories(MireluneEditorBenchmarks PRIVATE $<TARGET_PROPERTY:Mirelune,INCLUDE_DIRECTORIES>)
target_compile_definitions(MireluneEditorBenchmarks PRIVATE $<TARGET_PROPERTY:Mirelune,COMPILE_DEFINITIONS>)

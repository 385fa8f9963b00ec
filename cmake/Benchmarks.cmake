# Google Benchmark programs: built with the plug-in, run by hand (not part of CTest).
find_package(benchmark REQUIRED)

add_executable(MireluneBenchmarks "${PROJECT_SOURCE_DIR}/bench/ProcessorBenchmarks.cpp")
target_link_libraries(MireluneBenchmarks PRIVATE Mirelune MireluneEngine benchmark::benchmark)
target_include_directories(MireluneBenchmarks PRIVATE $<TARGET_PROPERTY:Mirelune,INCLUDE_DIRECTORIES>)
target_compile_definitions(MireluneBenchmarks PRIVATE $<TARGET_PROPERTY:Mirelune,COMPILE_DEFINITIONS>)

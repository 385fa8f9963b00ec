# The panel art: a console program paints every image from the panel geometry and the text
# layout at build time; the images, the typeface and the layout are compiled into the plug-in.

juce_add_console_app(MireluneArtGenerator PRODUCT_NAME "MireluneArtGenerator")

target_sources(MireluneArtGenerator PRIVATE
    "${PROJECT_SOURCE_DIR}/tools/ArtGenerator.cpp"
    "${PROJECT_SOURCE_DIR}/tools/PanelArt.cpp"
    "${PROJECT_SOURCE_DIR}/editor/TextLayout.cpp"
    "${PROJECT_SOURCE_DIR}/editor/FilterResponse.cpp")
target_include_directories(MireluneArtGenerator PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(MireluneArtGenerator PRIVATE
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)
target_link_libraries(MireluneArtGenerator PRIVATE
    MireluneEngine
    juce::juce_graphics
    juce::juce_gui_basics
    mirelune_flags)

# Every image the generator writes, named so that the embedded names come out as the editor
# looks them up ("cable-0-1.png" -> cable01_png).
set(MIRELUNE_ART_DIR "${CMAKE_BINARY_DIR}/art")
set(MIRELUNE_ART_NAMES
    approved.png underlay.png no-cables.png knobs.png meter-lit.png meter-dark.png version.png)
foreach(digit RANGE 0 9)
    list(APPEND MIRELUNE_ART_NAMES "digit-${digit}.png")
endforeach()
foreach(source RANGE 0 6)
    foreach(destination RANGE 0 7)
        if(NOT source EQUAL destination AND NOT destination EQUAL 6
           AND NOT (source EQUAL 6 AND destination EQUAL 7))
            list(APPEND MIRELUNE_ART_NAMES "cable-${source}-${destination}.png")
        endif()
    endforeach()
endforeach()
foreach(dial drive amount4 amount3 amount2 spread amount5 input mix output
             delay1Time delay1Feedback delay1Tone delay2Time delay2Feedback delay2Tone)
    list(APPEND MIRELUNE_ART_NAMES "dial-${dial}.jpg")
endforeach()

set(MIRELUNE_ART_FILES)
foreach(name IN LISTS MIRELUNE_ART_NAMES)
    list(APPEND MIRELUNE_ART_FILES "${MIRELUNE_ART_DIR}/${name}")
endforeach()

add_custom_command(OUTPUT ${MIRELUNE_ART_FILES}
    COMMAND MireluneArtGenerator "${MIRELUNE_ART_DIR}" "${PROJECT_SOURCE_DIR}/resources"
    DEPENDS MireluneArtGenerator
            "${PROJECT_SOURCE_DIR}/resources/text-layout.json"
            "${PROJECT_SOURCE_DIR}/resources/Figtree-Regular.ttf"
    COMMENT "Painting the panel art"
    VERBATIM)
add_custom_target(MireluneArt DEPENDS ${MIRELUNE_ART_FILES})

# The embedded resources, made with juceaide's BinaryData as juce_add_binary_data makes them,
# spelled out because that function insists that its inputs exist when CMake configures, and
# the art only exists once the generator has run.
set(MIRELUNE_RESOURCE_INPUTS
    ${MIRELUNE_ART_FILES}
    "${PROJECT_SOURCE_DIR}/resources/Figtree-Regular.ttf"
    "${PROJECT_SOURCE_DIR}/resources/text-layout.json")
set(MIRELUNE_RESOURCE_CODE_DIR "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_MireluneResources/JuceLibraryCode")
file(MAKE_DIRECTORY "${MIRELUNE_RESOURCE_CODE_DIR}")

list(LENGTH MIRELUNE_RESOURCE_INPUTS MIRELUNE_RESOURCE_COUNT)
set(MIRELUNE_RESOURCE_SOURCES)
foreach(index RANGE 1 ${MIRELUNE_RESOURCE_COUNT})
    list(APPEND MIRELUNE_RESOURCE_SOURCES "${MIRELUNE_RESOURCE_CODE_DIR}/BinaryData${index}.cpp")
endforeach()
list(APPEND MIRELUNE_RESOURCE_SOURCES "${MIRELUNE_RESOURCE_CODE_DIR}/BinaryData.h")

string(REPLACE ";" "\n" MIRELUNE_RESOURCE_LIST "${MIRELUNE_RESOURCE_INPUTS}")
file(CONFIGURE OUTPUT "${MIRELUNE_RESOURCE_CODE_DIR}/input_file_list" CONTENT "${MIRELUNE_RESOURCE_LIST}\n" @ONLY)

add_custom_command(OUTPUT ${MIRELUNE_RESOURCE_SOURCES}
    COMMAND juce::juceaide binarydata BinaryData BinaryData.h
        "${MIRELUNE_RESOURCE_CODE_DIR}" "${MIRELUNE_RESOURCE_CODE_DIR}/input_file_list"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    DEPENDS ${MIRELUNE_RESOURCE_INPUTS} "${MIRELUNE_RESOURCE_CODE_DIR}/input_file_list"
    COMMENT "Embedding the panel resources"
    VERBATIM)

# The lookup by name is plain C++ and the only code that reads the generated header, so it lives
# here: the plug-in's code compiles without waiting for the art, and the art is linked wherever that
# code becomes a program (the bundle, the tests, the benchmarks).
add_library(MireluneResources STATIC ${MIRELUNE_RESOURCE_SOURCES} "${PROJECT_SOURCE_DIR}/editor/EmbeddedResources.cpp")
target_include_directories(MireluneResources PRIVATE "${MIRELUNE_RESOURCE_CODE_DIR}" "${PROJECT_SOURCE_DIR}")
target_compile_features(MireluneResources PRIVATE cxx_std_17)
set_target_properties(MireluneResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_dependencies(MireluneResources MireluneArt)

target_link_libraries(Mirelune_VST3 PRIVATE MireluneResources)

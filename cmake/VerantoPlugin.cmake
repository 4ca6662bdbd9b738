# The plug-in: one shared-code library (the juce_add_plugin target) plus the format wrappers.

set(VERANTO_FORMATS VST3)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND VERANTO_FORMATS LV2 Standalone)
endif()

# The maker's web site: the LV2 maintainer's homepage and the installers' product links.
set(VERANTO_HOMEPAGE "https://velmorand.com")
set(VERANTO_LV2_URI "${VERANTO_HOMEPAGE}/plugins/oru-veranto")

set(VERANTO_EXTRA_PLUGIN_ARGS)
if(COMMAND juce_enable_vst3_manifest_step)
    # JUCE 8 only; JUCE 7 would swallow the keyword into the preceding list.
    list(APPEND VERANTO_EXTRA_PLUGIN_ARGS VST3_AUTO_MANIFEST FALSE)
endif()

juce_add_plugin(OruVeranto
    PRODUCT_NAME "ORU Veranto"
    COMPANY_NAME "Velmorand"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Velm
    PLUGIN_CODE Vran
    FORMATS ${VERANTO_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx EQ
    LV2URI "${VERANTO_LV2_URI}"
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD ${VERANTO_COPY_PLUGIN}
    VST3_COPY_DIR "$ENV{HOME}/.vst3"
    LV2_COPY_DIR "$ENV{HOME}/.lv2"
    ${VERANTO_EXTRA_PLUGIN_ARGS})

# The framework's VST3 wrapper from a patched copy: it trusts the trailer it appends to every state.
include("${CMAKE_CURRENT_LIST_DIR}/VerantoJucePatches.cmake")

# The framework's LV2 wrapper from a patched copy: it trusts the size in front of a saved state's
# text and the host's announced maximum block.
include("${CMAKE_CURRENT_LIST_DIR}/VerantoLv2Patch.cmake")

# The Standalone runs an application of our own (source/standalone), which checks the settings
# file before the framework reads it; the shared code never contains it.
if(TARGET OruVeranto_Standalone)
    target_sources(OruVeranto_Standalone PRIVATE "${CMAKE_SOURCE_DIR}/source/standalone/StandaloneApp.cpp")
    target_compile_definitions(OruVeranto_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()

# Sanitized plug-in modules leave the sanitizer runtime to the (sanitized) host that loads
# them, so their references to it stay undefined until then.
if(VERANTO_SANITIZERS)
    foreach(format VST3 LV2)
        if(TARGET OruVeranto_${format})
            target_link_options(OruVeranto_${format} PRIVATE "-Wl,-z,undefs")
        endif()
    endforeach()
endif()

# The LV2 bundle's dsp.ttl, corrected after the framework writes it: the maker's homepage in place
# of the empty maintainer IRIs, and, with JUCE 7 only (JUCE 8 writes them right), the choice
# parameters' scale points at their plain values. See tools/lv2/Lv2TurtleFix.cpp.
if(TARGET OruVeranto_LV2)
    add_executable(veranto-lv2-turtle-fix "${CMAKE_SOURCE_DIR}/tools/lv2/Lv2TurtleFix.cpp")
    set(lv2_fix_options --homepage "${VERANTO_HOMEPAGE}")
    if(NOT COMMAND juce_enable_vst3_manifest_step) # JUCE 7
        list(APPEND lv2_fix_options --choice-values)
    endif()
    add_dependencies(OruVeranto_LV2 veranto-lv2-turtle-fix)
    add_custom_command(TARGET OruVeranto_LV2 POST_BUILD
        COMMAND veranto-lv2-turtle-fix "$<TARGET_FILE_DIR:OruVeranto_LV2>/dsp.ttl" ${lv2_fix_options}
        VERBATIM)
endif()

file(GLOB VERANTO_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/source/processor/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/dsp/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/editor/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/update/*.cpp")
target_sources(OruVeranto PRIVATE ${VERANTO_SOURCES})
target_include_directories(OruVeranto PUBLIC "${CMAKE_SOURCE_DIR}/source")

# The panel pictures, embedded in the module.
file(GLOB VERANTO_RESOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*.jpg" "${CMAKE_SOURCE_DIR}/resources/*.png")
juce_add_binary_data(VerantoResources NAMESPACE VerantoBinaryData SOURCES ${VERANTO_RESOURCES})
set_target_properties(VerantoResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(OruVeranto PRIVATE VerantoResources)

target_compile_definitions(OruVeranto
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        "JucePlugin_LV2URI=\"${VERANTO_LV2_URI}\""
        "VERANTO_UPDATE_ENDPOINT=\"${VERANTO_UPDATE_ENDPOINT}\"")

target_link_libraries(OruVeranto
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# What a test or benchmark needs to compile against the shared code without compiling JUCE again.
add_library(VerantoShared INTERFACE)
target_link_libraries(VerantoShared INTERFACE OruVeranto)
target_include_directories(VerantoShared INTERFACE $<TARGET_PROPERTY:OruVeranto,INCLUDE_DIRECTORIES>)
target_compile_definitions(VerantoShared INTERFACE $<TARGET_PROPERTY:OruVeranto,COMPILE_DEFINITIONS>)
target_compile_options(VerantoShared INTERFACE $<TARGET_PROPERTY:OruVeranto,COMPILE_OPTIONS>)

# Installing the bundles into the user's plug-in folders.
add_custom_target(install-user-plugins
    COMMAND "${CMAKE_COMMAND}" -E make_directory "$ENV{HOME}/.vst3"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "$ENV{HOME}/.vst3/ORU Veranto.vst3"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory
            "$<TARGET_FILE_DIR:OruVeranto>/VST3/ORU Veranto.vst3" "$ENV{HOME}/.vst3/ORU Veranto.vst3"
    DEPENDS OruVeranto_VST3
    COMMENT "Installing ORU Veranto.vst3 into ~/.vst3")
if(TARGET OruVeranto_LV2)
    add_custom_command(TARGET install-user-plugins POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "$ENV{HOME}/.lv2"
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "$ENV{HOME}/.lv2/ORU Veranto.lv2"
        COMMAND "${CMAKE_COMMAND}" -E copy_directory
                "$<TARGET_FILE_DIR:OruVeranto>/LV2/ORU Veranto.lv2" "$ENV{HOME}/.lv2/ORU Veranto.lv2"
        COMMENT "Installing ORU Veranto.lv2 into ~/.lv2")
    add_dependencies(install-user-plugins OruVeranto_LV2)
endif()

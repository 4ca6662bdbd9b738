# One JUCE build with VST3 hosting, shared by the host-level tests and the host-side tools.
# JUCE's modules are linked privately so that JUCE compiles here once, not in every program.

if(NOT WIN32)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VERANTO_FLAC IMPORTED_TARGET flac)
endif()

add_library(VerantoHost STATIC "${CMAKE_SOURCE_DIR}/tools/host/PluginHost.cpp")
target_link_libraries(VerantoHost
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags)

# JUCE links the system image codecs only into targets it creates itself.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(VerantoHost PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# LV2 hosting on Linux, where the LV2 bundle is built: the host-level tests load it too.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(VERANTO_HOST_LV2 1)
else()
    set(VERANTO_HOST_LV2 0)
endif()

set(VERANTO_HOST_DEFS
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=${VERANTO_HOST_LV2}
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_OGGVORBIS=0)
if(VERANTO_FLAC_FOUND)
    list(APPEND VERANTO_HOST_DEFS JUCE_USE_FLAC=1)
    target_link_libraries(VerantoHost PUBLIC PkgConfig::VERANTO_FLAC)
else()
    list(APPEND VERANTO_HOST_DEFS JUCE_USE_FLAC=0)
endif()
target_compile_definitions(VerantoHost PUBLIC ${VERANTO_HOST_DEFS})
target_include_directories(VerantoHost INTERFACE $<TARGET_PROPERTY:VerantoHost,INCLUDE_DIRECTORIES>)
target_compile_definitions(VerantoHost INTERFACE $<TARGET_PROPERTY:VerantoHost,COMPILE_DEFINITIONS>)
target_include_directories(VerantoHost PUBLIC "${CMAKE_SOURCE_DIR}/tools/host")

set(VERANTO_VST3_BUNDLE "$<TARGET_FILE_DIR:OruVeranto>/VST3/ORU Veranto.vst3")
set(VERANTO_LV2_BUNDLE "$<TARGET_FILE_DIR:OruVeranto>/LV2/ORU Veranto.lv2")
if(WIN32 AND CMAKE_HOST_UNIX)
    # Cross-built programs run under Wine, which maps the build machine's root to drive Z:.
    set(VERANTO_VST3_BUNDLE "Z:${VERANTO_VST3_BUNDLE}")
endif()

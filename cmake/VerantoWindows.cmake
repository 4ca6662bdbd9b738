# Windows-only additions: the module's version resource and, for MinGW cross builds, the static
# image codecs that Debian's JUCE (stripped of its bundled copies) expects from the system.

# Version resource of the VST3 module. JUCE 8 generates one for plug-in targets; JUCE 7.0.5 only
# for apps, so the module gets ours when JUCE has not added its own.
get_target_property(veranto_vst3_sources OruVeranto_VST3 SOURCES)
if(NOT veranto_vst3_sources MATCHES "resources\\.rc")
    get_target_property(VERANTO_COMPANY_NAME OruVeranto JUCE_COMPANY_NAME)
    get_target_property(VERANTO_PRODUCT_NAME OruVeranto JUCE_PRODUCT_NAME)
    get_target_property(VERANTO_VERSION OruVeranto JUCE_VERSION)
    string(REPLACE "." "," VERANTO_VERSION_COMMAS "${VERANTO_VERSION}.0")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/VerantoVersion.rc.in"
                   "${CMAKE_CURRENT_BINARY_DIR}/VerantoVersion.rc" @ONLY)
    target_sources(OruVeranto_VST3 PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/VerantoVersion.rc")
endif()

if(NOT MINGW)
    return()
endif()

# Static libpng, libjpeg-turbo and zlib for MinGW (scripts/build-windows.sh builds the first two
# from Debian's sources). The archives are named explicitly: a plain -lz would pick the import
# library of zlib1.dll, which a Windows machine does not have.
find_path(VERANTO_PNG_INCLUDE_DIR png.h REQUIRED)
find_path(VERANTO_JPEG_INCLUDE_DIR NAMES jpeglib.h jpegint.h REQUIRED)
find_library(VERANTO_PNG_LIBRARY NAMES libpng16.a REQUIRED)
find_library(VERANTO_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
find_library(VERANTO_ZLIB_LIBRARY NAMES libz.a REQUIRED)

add_library(VerantoMinGWCodecs INTERFACE)
target_include_directories(VerantoMinGWCodecs INTERFACE "${VERANTO_PNG_INCLUDE_DIR}" "${VERANTO_JPEG_INCLUDE_DIR}")
target_link_libraries(VerantoMinGWCodecs INTERFACE
    "${VERANTO_PNG_LIBRARY}" "${VERANTO_JPEG_LIBRARY}" "${VERANTO_ZLIB_LIBRARY}")

target_link_libraries(OruVeranto PRIVATE VerantoMinGWCodecs)
if(TARGET VerantoHost)
    target_link_libraries(VerantoHost PRIVATE VerantoMinGWCodecs)
endif()

# The Windows installer, ORU-Veranto-<version>-win64-setup.exe in the build tree (target
# windows-installer), made by Debian's makensis from packaging/windows/installer.nsi. Everything
# the script needs comes from the build: names and version of the plug-in target, the built VST3
# bundle, the icon drawn from the panel pictures, and the factory presets, which the host-side
# veranto-presets writes through a built VST3 (scripts/build-windows.sh passes the Linux build's).

find_program(VERANTO_MAKENSIS makensis)
set(VERANTO_INSTALLER_PRESET_DIR "" CACHE PATH "Folder of the factory presets (.vstpreset) the installer carries")
if(NOT VERANTO_MAKENSIS OR NOT IS_DIRECTORY "${VERANTO_INSTALLER_PRESET_DIR}")
    message(STATUS "No Windows installer: needs makensis (Debian's nsis) and VERANTO_INSTALLER_PRESET_DIR")
    return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/VerantoIcon.cmake")

get_target_property(veranto_company OruVeranto JUCE_COMPANY_NAME)
get_target_property(veranto_product OruVeranto JUCE_PRODUCT_NAME)
string(REPLACE " " "-" veranto_file_stem "${veranto_product}")
set(VERANTO_INSTALLER "${CMAKE_BINARY_DIR}/${veranto_file_stem}-${PROJECT_VERSION}-win64-setup.exe")

set(installer_dir "${CMAKE_BINARY_DIR}/installer")
set(installer_icon "${installer_dir}/${veranto_file_stem}.ico")
set(installer_settings "${installer_dir}/installer-settings.nsh")
set(installer_script "${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi")
veranto_add_icon("${installer_icon}" ICO)

file(GLOB veranto_factory_presets CONFIGURE_DEPENDS "${VERANTO_INSTALLER_PRESET_DIR}/*.vstpreset")
file(GENERATE OUTPUT "${installer_settings}" CONTENT
"!define PRODUCT \"${veranto_product}\"
!define COMPANY \"${veranto_company}\"
!define VERSION \"${PROJECT_VERSION}\"
!define VERSION_QUAD \"${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0\"
!define HOMEPAGE \"${VERANTO_HOMEPAGE}\"
!define BUNDLE_DIR \"$<TARGET_FILE_DIR:OruVeranto>/VST3/${veranto_product}.vst3\"
!define PRESET_DIR \"${VERANTO_INSTALLER_PRESET_DIR}\"
!define ICON \"${installer_icon}\"
!define LICENSE_FILE \"${CMAKE_SOURCE_DIR}/LICENSE\"
!define OUTFILE \"${VERANTO_INSTALLER}\"
")

add_custom_command(OUTPUT "${VERANTO_INSTALLER}"
    COMMAND "${VERANTO_MAKENSIS}" -V2 -WX "-DSETTINGS=${installer_settings}" "${installer_script}"
    DEPENDS "${installer_script}" "${installer_settings}" "${installer_icon}" "${CMAKE_SOURCE_DIR}/LICENSE"
            $<TARGET_FILE:OruVeranto_VST3> ${veranto_factory_presets}
    COMMENT "Making the Windows installer ${VERANTO_INSTALLER}"
    VERBATIM)
add_custom_target(windows-installer DEPENDS "${VERANTO_INSTALLER}")
add_dependencies(windows-installer OruVeranto_VST3)

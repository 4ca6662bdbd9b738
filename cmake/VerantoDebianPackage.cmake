# The Debian package oru-veranto_<version>_amd64.deb, made by CPack from the install rules below.
# scripts/build-deb.sh builds its contents (target package-contents) under the build lock, then
# runs cpack; nothing is compiled while packing.
#   /usr/lib/vst3/ORU Veranto.vst3, /usr/lib/lv2/ORU Veranto.lv2    the plug-in bundles
#   /usr/share/vst3/presets/Velmorand/ORU Veranto/                  the factory presets
#   /usr/bin/oru-veranto, its desktop entry, icon and manual page   the Standalone
#   /usr/share/doc/oru-veranto/                                     copyright and changelog

include("${CMAKE_CURRENT_LIST_DIR}/VerantoIcon.cmake")

set(VERANTO_PACKAGE_NAME oru-veranto)
# Installing and packing take what package-contents built; they never start a build of everything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)

get_target_property(veranto_company OruVeranto JUCE_COMPANY_NAME)
get_target_property(veranto_product OruVeranto JUCE_PRODUCT_NAME)
set(artefacts "$<TARGET_FILE_DIR:OruVeranto>")
set(package_dir "${CMAKE_BINARY_DIR}/debian-package")
set(package_doc "share/doc/${VERANTO_PACKAGE_NAME}")

# Debian wants the changelog and the manual page compressed with gzip -9n (no name, no time stamp).
function(veranto_gzip source output)
    add_custom_command(OUTPUT "${output}"
        COMMAND gzip -9n --stdout "${source}" > "${output}"
        DEPENDS "${source}"
        VERBATIM)
endfunction()
veranto_add_icon("${package_dir}/${VERANTO_PACKAGE_NAME}.png" PNG)
veranto_gzip("${CMAKE_SOURCE_DIR}/packaging/linux/changelog" "${package_dir}/changelog.gz")
veranto_gzip("${CMAKE_SOURCE_DIR}/packaging/linux/${VERANTO_PACKAGE_NAME}.1" "${package_dir}/${VERANTO_PACKAGE_NAME}.1.gz")

add_custom_target(package-contents
    DEPENDS "${package_dir}/${VERANTO_PACKAGE_NAME}.png" "${package_dir}/changelog.gz"
            "${package_dir}/${VERANTO_PACKAGE_NAME}.1.gz")
add_dependencies(package-contents OruVeranto_VST3 OruVeranto_LV2 OruVeranto_Standalone factory-presets)

install(DIRECTORY "${artefacts}/VST3/${veranto_product}.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${artefacts}/LV2/${veranto_product}.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${CMAKE_BINARY_DIR}/presets/" DESTINATION "share/vst3/presets/${veranto_company}/${veranto_product}"
        FILES_MATCHING PATTERN "*.vstpreset")
install(PROGRAMS "${artefacts}/Standalone/${veranto_product}" DESTINATION bin RENAME ${VERANTO_PACKAGE_NAME})
install(FILES "${CMAKE_SOURCE_DIR}/packaging/linux/${VERANTO_PACKAGE_NAME}.desktop" DESTINATION share/applications)
install(FILES "${package_dir}/${VERANTO_PACKAGE_NAME}.png" DESTINATION share/icons/hicolor/256x256/apps)
install(FILES "${package_dir}/${VERANTO_PACKAGE_NAME}.1.gz" DESTINATION share/man/man1)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/linux/copyright" "${package_dir}/changelog.gz" DESTINATION "${package_doc}")

# The three programs ship without symbol tables, as Debian packages do; the bundles in the build
# tree keep theirs. CPack asks for this through CPACK_STRIP_FILES.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(GLOB_RECURSE binaries \"\${root}/lib/vst3/${veranto_product}.vst3/*.so\"
                                   \"\${root}/lib/lv2/${veranto_product}.lv2/*.so\")
        foreach(binary \${binaries} \"\${root}/bin/${VERANTO_PACKAGE_NAME}\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                    --remove-section=.note \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VERANTO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${veranto_company}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${veranto_company} <packages@velmorand.com>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VERANTO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "preamp and channel strip for acoustic instruments (VST3, LV2)
ORU Veranto shapes a microphone or pickup signal: input and output gain,
three input voicings (microphone, piezo, magnetic or DI), high- and
low-pass filters, an oversampled valve-style saturation, a one-knob
compressor before or after the tone stages, four tone controls, a
latency-compensated bypass and level meters.
.
This package holds the VST3 and LV2 plug-ins, six factory presets for
VST3 hosts' preset browsers and the standalone program oru-veranto.")
# dpkg-shlibdeps finds what the programs link; JUCE opens the X libraries itself at run time.
# The update notice's download page opens with xdg-open, else sensible-browser (sensible-utils).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, sensible-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)

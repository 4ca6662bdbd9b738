# The application icon, drawn at build time from the panel pictures in resources/ by
# tools/icon/make_icon.py (Debian's python3 with python3-pil; the python3 first on PATH elsewhere).
#   veranto_add_icon(<output file> ICO|PNG)
if(EXISTS /usr/bin/python3)
    set(VERANTO_ICON_PYTHON /usr/bin/python3)
else()
    find_program(VERANTO_ICON_PYTHON NAMES python3 python REQUIRED)
endif()

function(veranto_add_icon output kind)
    string(TOLOWER "${kind}" option)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${VERANTO_ICON_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/icon/make_icon.py"
                --resources "${CMAKE_SOURCE_DIR}/resources" --${option} "${output}"
        DEPENDS "${CMAKE_SOURCE_DIR}/tools/icon/make_icon.py"
                "${CMAKE_SOURCE_DIR}/resources/front_panel.jpg" "${CMAKE_SOURCE_DIR}/resources/selector_up.png"
        COMMENT "Drawing the application icon ${output}"
        VERBATIM)
endfunction()

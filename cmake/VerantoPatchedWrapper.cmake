# Compiles one of the framework's plug-in wrappers (VST3, LV2) from a patched copy in the build
# tree (juce-patched/), leaving the module itself untouched.
#
#   veranto_compile_patched_wrapper(FORMAT <VST3|LV2> WRAPPER <file under the module, JUCE 7>
#                                   PATCHER <function (wrapper out_var) giving the patched text>
#                                   [INCLUDE_WRAPPER_FOLDER])
#
# The module's source for the format (juce_audio_plugin_client_<FORMAT>.cpp) holds the wrapper
# itself (JUCE 8) or includes it from WRAPPER (JUCE 7). Only the files on the way to the patch are
# copied: the wrapper's other relative includes find the module's own files through the wrapper's
# folder on the include path (INCLUDE_WRAPPER_FOLDER), since a second copy of a header would be a
# second definition to a compiler that tells files apart by identity rather than content.
function(veranto_compile_patched_wrapper)
    cmake_parse_arguments(PARSE_ARGV 0 arg "INCLUDE_WRAPPER_FOLDER" "FORMAT;WRAPPER;PATCHER" "")
    set(client juce::juce_audio_plugin_client_${arg_FORMAT})
    get_target_property(wrapper_target ${client} ALIASED_TARGET)
    if(NOT wrapper_target)
        set(wrapper_target ${client})
    endif()
    get_target_property(module_parent juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(module "${module_parent}/juce_audio_plugin_client")
    set(copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
    set(unit "juce_audio_plugin_client_${arg_FORMAT}.cpp")
    if(EXISTS "${module}/${arg_WRAPPER}")
        set(patched_file "${arg_WRAPPER}")
    else()
        set(patched_file "${unit}")
    endif()
    set(wrapper "${module}/${patched_file}")
    if(NOT EXISTS "${wrapper}")
        message(FATAL_ERROR "${arg_FORMAT} wrapper patch: ${wrapper} not found")
    endif()

    if(NOT patched_file STREQUAL unit)
        configure_file("${module}/${unit}" "${copy}/${unit}" COPYONLY)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper}")

    cmake_language(CALL ${arg_PATCHER} "${wrapper}" patched)

    # Rewritten only when it changes, so that configuring again does not rebuild the wrapper.
    file(WRITE "${copy}/${patched_file}.new" "${patched}")
    configure_file("${copy}/${patched_file}.new" "${copy}/${patched_file}" COPYONLY)
    file(REMOVE "${copy}/${patched_file}.new")

    # The wrapper target compiles the module's source for the format: the copy takes its place.
    get_target_property(sources ${wrapper_target} INTERFACE_SOURCES)
    set(original "${module}/${unit}")
    set(swapped)
    set(found FALSE)
    foreach(source IN LISTS sources)
        if(source STREQUAL original)
            set(source "${copy}/${unit}")
            set(found TRUE)
        endif()
        list(APPEND swapped "${source}")
    endforeach()
    if(NOT found)
        message(FATAL_ERROR "${arg_FORMAT} wrapper patch: ${original} is not among the sources of ${wrapper_target}")
    endif()
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES "${swapped}")
    if(arg_INCLUDE_WRAPPER_FOLDER)
        get_filename_component(folder "${arg_WRAPPER}" DIRECTORY)
        target_include_directories(${wrapper_target} INTERFACE "${module}/${folder}")
    endif()
endfunction()

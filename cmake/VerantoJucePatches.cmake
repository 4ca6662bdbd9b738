# The framework's VST3 wrapper, compiled from a patched copy in the build tree.
#
# On loading a state the wrapper looks for its own trailer at the end (private data, its size as a
# 64-bit number, "JUCEPrivateData") and trusts it: a size larger than the block makes it read
# outside the block and hand the plug-in a wrong length, and its value-tree reader trusts the
# counts inside the private data. The patch asks WrapperStateTrailer (source/processor) first and,
# when the trailer is not one the wrapper could have written, hands the whole block to the
# plug-in, which checks it like any other state. The same patch applies to JUCE 7 and JUCE 8 (the
# code it keys on is the same in both); if that code ever changes, configuring fails here rather
# than building an unpatched wrapper. Drop the patch once the framework bounds the trailer itself.

function(veranto_patch_vst3_wrapper)
    get_target_property(wrapper_target juce::juce_audio_plugin_client_VST3 ALIASED_TARGET)
    if(NOT wrapper_target)
        set(wrapper_target juce::juce_audio_plugin_client_VST3)
    endif()
    get_target_property(module_parent juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(module "${module_parent}/juce_audio_plugin_client")
    set(copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
    # The module's VST3 source holds the wrapper itself (JUCE 8) or includes it from VST3/ (JUCE 7).
    set(unit "juce_audio_plugin_client_VST3.cpp")
    if(EXISTS "${module}/VST3/juce_VST3_Wrapper.cpp")
        set(patched_file "VST3/juce_VST3_Wrapper.cpp")
    else()
        set(patched_file "${unit}")
    endif()
    set(wrapper "${module}/${patched_file}")
    if(NOT EXISTS "${wrapper}")
        message(FATAL_ERROR "VST3 wrapper patch: ${wrapper} not found")
    endif()

    # Only the files on the way to the patch are copied. The wrapper's other relative includes
    # ("../utility/...", its neighbours) find the module's own files through the include path
    # added below: a second copy of a header would be a second definition to a compiler that
    # tells files apart by identity rather than content.
    if(NOT patched_file STREQUAL unit)
        configure_file("${module}/${unit}" "${copy}/${unit}" COPYONLY)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper}")

    file(READ "${wrapper}" text)
    set(ws "[ \t\r\n]*")
    set(fragment "(privateDataSize = ByteOrder::swapIfBigEndian \\(privateDataSize\\);)${ws}(size -= privateDataSize \\+ jucePrivDataIdentifierSize \\+ sizeof \\(uint64\\);)")
    # Exactly one place: the first and the last match coincide.
    string(REGEX REPLACE "${fragment}" "@VERANTO_PATCH_POINT@" marked "${text}")
    string(FIND "${marked}" "@VERANTO_PATCH_POINT@" first)
    string(FIND "${marked}" "@VERANTO_PATCH_POINT@" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "VST3 wrapper patch: the trailer code in ${wrapper} is not the one the patch "
                            "was written for; review cmake/VerantoJucePatches.cmake")
    endif()

    set(check [=[

                // Patched in by the ORU Veranto build (cmake/VerantoJucePatches.cmake): a trailer
                // that does not fit the block, or private data this wrapper never writes, is not
                // the wrapper's; the whole block is the plug-in's state.
                if (! ::veranto::WrapperStateTrailer::isSound (data, (std::uint64_t) size))
                {
                    pluginInstance->setStateInformation (data, static_cast<int> (size));
                    return;
                }

                ]=])
    string(REGEX REPLACE "${fragment}" "\\1${check}\\2" patched "${text}")
    set(patched "// Patched copy made by the ORU Veranto build from ${wrapper}\n#include \"processor/WrapperStateTrailer.h\"\n${patched}")

    # Rewritten only when it changes, so that configuring again does not rebuild the wrapper.
    file(WRITE "${copy}/${patched_file}.new" "${patched}")
    configure_file("${copy}/${patched_file}.new" "${copy}/${patched_file}" COPYONLY)
    file(REMOVE "${copy}/${patched_file}.new")

    # The VST3 wrapper target compiles the module's VST3 source, which includes the wrapper.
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
        message(FATAL_ERROR "VST3 wrapper patch: ${original} is not among the sources of ${wrapper_target}")
    endif()
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES "${swapped}")
    target_include_directories(${wrapper_target} INTERFACE "${module}/VST3")
endfunction()

veranto_patch_vst3_wrapper()

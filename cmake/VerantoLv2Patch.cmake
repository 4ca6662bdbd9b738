# The framework's LV2 wrapper, compiled from a patched copy in the build tree.
#
# 1. State: the wrapper decodes the saved state text with MemoryBlock::fromBase64Encoding, which
#    trusts the size in front of the text ("-1." or "3000000000." make it allocate an absurd block
#    and the host aborts). The patch asks StateText (source/processor) first; a text it refuses
#    changes nothing and the restore reports LV2_STATE_ERR_UNKNOWN.
# 2. Buffers: the wrapper sizes its buffer and prepares the plug-in for the host's
#    maxBlockLength, whatever it is, and grows the buffer in run() when a host sends more. The
#    patch prepares for at most HostBlockLimit (source/processor), as the VST3 wrapper's patch
#    does, and runs longer host blocks in pieces of the prepared length, so nothing is allocated
#    in run().
#
# The code the patch keys on is the same in JUCE 7 (LV2/juce_LV2_Client.cpp, included by the
# module's LV2 source) and JUCE 8 (the module's LV2 source itself). Each piece of it must be found
# exactly once, character for character; if the framework's code changes, configuring fails here
# rather than building an unpatched wrapper. Drop the patch once the framework bounds both itself.
#
# The text transformation alone can be tried on a copy of the wrapper with
#   cmake -DVERANTO_LV2_PATCH_INPUT=<wrapper source> -DVERANTO_LV2_PATCH_OUTPUT=<file> -P cmake/VerantoLv2Patch.cmake

# Replaces the one occurrence of `original` in `text_var` with `replacement`, or stops.
function(veranto_lv2_replace_once text_var original replacement what source)
    string(FIND "${${text_var}}" "${original}" first)
    string(FIND "${${text_var}}" "${original}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "LV2 wrapper patch: ${what} in ${source} is not the code the patch was written for; "
                            "review cmake/VerantoLv2Patch.cmake")
    endif()
    string(REPLACE "${original}" "${replacement}" result "${${text_var}}")
    set(${text_var} "${result}" PARENT_SCOPE)
endfunction()

# `text` with `indent` in front of each line that is not empty, in `out_var`.
function(veranto_lv2_indented out_var text indent)
    string(REGEX REPLACE "\n([^\n])" "\n${indent}\\1" indented "\n${text}")
    string(SUBSTRING "${indented}" 1 -1 indented)
    set(${out_var} "${indented}" PARENT_SCOPE)
endfunction()

# The patched text of the wrapper source `source` in `out_var`.
function(veranto_lv2_patched_text source out_var)
    file(READ "${source}" text)
    string(REPLACE "\r\n" "\n" text "${text}")

    # 1. The state text, checked before it is decoded.
    veranto_lv2_replace_once(text [=[
        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);
]=] [=[
        // Patched in by the ORU Veranto build (cmake/VerantoLv2Patch.cmake): the decoder below
        // trusts the size in front of the text; a text StateText refuses is not decoded at all.
        if (! ::veranto::StateText::isAcceptable (static_cast<const char*> (data), size))
            return LV2_STATE_ERR_UNKNOWN;

        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);
]=] "the state retrieval" "${source}")

    # 2a. Prepared for at most the internal maximum (a host announcing nothing sensible gets it too).
    veranto_lv2_replace_once(text [=[
        prepare (sampleRate, (int) maxBlockSize);
]=] [=[
        // Patched in by the ORU Veranto build (cmake/VerantoLv2Patch.cmake): memory that does not
        // follow an absurd maximum; run() takes longer blocks in pieces.
        prepare (sampleRate, ::veranto::HostBlockLimit::preparedSize (maxBlockSize));
]=] "the instance's preparation" "${source}")

    # 2b. run(): the buffer is no longer resized to the host's block (which could reallocate)...
    veranto_lv2_replace_once(text [=[
    void run (uint32_t numSteps)
    {
        // If this is hit, the host is trying to process more samples than it told us to prepare
        jassert (static_cast<int> (numSteps) <= processor->getBlockSize());

        midi.clear();
        playHead.invalidate();
        audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);
]=] [=[
    void run (uint32_t numSteps)
    {
        midi.clear();
        playHead.invalidate();
]=] "the start of run()" "${source}")

    # 2c. ...and the audio runs in pieces of at most the prepared length, each through the same
    # steps as the whole block before (input copied in, processed under the callback lock,
    # copied out), at its offset in the host's buffers. How run() calls the plug-in under the lock
    # stays as the framework wrote it, one level deeper in the loop.
    set(processing [=[
else
{
    const auto isEnabled = ports.isEnabled();

    if (auto* param = processor->getBypassParameter())
    {
        param->setValueNotifyingHost (isEnabled ? 0.0f : 1.0f);
        processor->processBlock (audio, midi);
    }
    else if (isEnabled)
    {
        processor->processBlock (audio, midi);
    }
    else
    {
        processor->processBlockBypassed (audio, midi);
    }
}
]=])
    veranto_lv2_indented(processing_in_run "${processing}" "            ")
    veranto_lv2_indented(processing_in_piece "${processing}" "                ")
    string(CONCAT original [=[
        for (auto i = 0, end = processor->getTotalNumInputChannels(); i < end; ++i)
            audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());

        jassert (countNaNs (audio) == 0);

        {
            const ScopedLock lock { processor->getCallbackLock() };

            if (processor->isSuspended())
            {
                for (auto i = 0, end = processor->getTotalNumOutputChannels(); i < end; ++i)
                {
                    const auto ptr = ports.getBufferForAudioOutput (i);
                    std::fill (ptr, ptr + numSteps, 0.0f);
                }
            }
]=] "${processing_in_run}" [=[
        }

        for (auto i = 0, end = processor->getTotalNumOutputChannels(); i < end; ++i)
        {
            const auto src = audio.getReadPointer (i);
            const auto dst = ports.getBufferForAudioOutput (i);

            if (dst != nullptr)
                std::copy (src, src + numSteps, dst);
        }
]=])
    string(CONCAT replacement [=[
        // Patched in by the ORU Veranto build (cmake/VerantoLv2Patch.cmake). Each piece reads its
        // inputs before writing its outputs, so in-place host buffers stay right. The plug-in
        // takes and makes no MIDI, so every piece gets the same (unused) MIDI buffer.
        const auto pieceSamples = (uint32_t) jmax (1, processor->getBlockSize());

        for (uint32_t offset = 0; offset < numSteps;)
        {
            const auto length = jmin (numSteps - offset, pieceSamples);

            // Within the prepared size this only moves the buffer's end: no reallocation.
            audio.setSize (audio.getNumChannels(), static_cast<int> (length), true, false, true);

            for (auto i = 0, end = processor->getTotalNumInputChannels(); i < end; ++i)
            {
                if (const auto* src = ports.getBufferForAudioInput (i))
                    audio.copyFrom (i, 0, src + offset, static_cast<int> (length));
                else
                    audio.clear (i, 0, static_cast<int> (length));
            }

            {
                const ScopedLock lock { processor->getCallbackLock() };

                if (processor->isSuspended())
                {
                    for (auto i = 0, end = processor->getTotalNumOutputChannels(); i < end; ++i)
                        if (const auto ptr = ports.getBufferForAudioOutput (i))
                            std::fill (ptr + offset, ptr + offset + length, 0.0f);
                }
]=] "${processing_in_piece}" [=[
            }

            for (auto i = 0, end = processor->getTotalNumOutputChannels(); i < end; ++i)
            {
                const auto src = audio.getReadPointer (i);
                const auto dst = ports.getBufferForAudioOutput (i);

                if (dst != nullptr)
                    std::copy (src, src + length, dst + offset);
            }

            offset += length;
        }
]=])
    veranto_lv2_replace_once(text "${original}" "${replacement}" "the audio part of run()" "${source}")

    set(${out_var} "// Patched copy made by the ORU Veranto build from ${source}\n#include \"processor/HostBlockLimit.h\"\n#include \"processor/StateText.h\"\n${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.22)
    if(NOT VERANTO_LV2_PATCH_INPUT OR NOT VERANTO_LV2_PATCH_OUTPUT)
        message(FATAL_ERROR "usage: cmake -DVERANTO_LV2_PATCH_INPUT=<wrapper source> -DVERANTO_LV2_PATCH_OUTPUT=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    veranto_lv2_patched_text("${VERANTO_LV2_PATCH_INPUT}" patched)
    file(WRITE "${VERANTO_LV2_PATCH_OUTPUT}" "${patched}")
elseif(TARGET OruVeranto_LV2)
    include("${CMAKE_CURRENT_LIST_DIR}/VerantoPatchedWrapper.cmake")
    veranto_compile_patched_wrapper(FORMAT LV2 WRAPPER LV2/juce_LV2_Client.cpp PATCHER veranto_lv2_patched_text)
endif()

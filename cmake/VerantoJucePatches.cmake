# The framework's VST3 wrapper, compiled from a patched copy in the build tree.
#
# The wrapper reads what hosts hand it before the plug-in sees any of it, and trusts it:
# - On loading a state it looks for its own trailer at the end (private data, its size as a
#   64-bit number, "JUCEPrivateData"): a size larger than the block makes it read outside the
#   block and hand the plug-in a wrong length, and its value-tree reader trusts the counts inside
#   the private data. The patch asks WrapperStateTrailer (source/processor) first and, when the
#   trailer is not one the wrapper could have written, hands the whole block to the plug-in,
#   which checks it like any other state.
# - It reads a state stream by writing every read over the start of its buffer, and loads
#   whatever came before a read error; it writes a state with one write, whatever the stream
#   takes. The patch reads and writes through HostStateStream: to the stream's size or its end,
#   however little each call moves; a read error, or a block StateBlockCheck refuses, loads
#   nothing and is reported to the host.
# - It copies the host's channels into buffers sized for the longest block the host announces,
#   and trusts every block to fit: a longer block overran them, and an absurd announcement
#   aborted. The patch prepares the plug-in and the buffers for at most HostBlockLimit, and runs
#   a longer block through them in pieces (HostBlockSplitter).
#
# The same patch applies to JUCE 7 and JUCE 8 (the code it keys on is the same in both). Each
# piece replaces code that must occur exactly once; if that code ever changes, configuring fails
# here rather than building an unpatched wrapper. `cmake -DVERANTO_WRAPPER_TO_CHECK=<wrapper
# source> -P cmake/VerantoJucePatches.cmake` checks another JUCE's wrapper without a build.
# Drop each piece once the framework guards the same itself.

# Replaces the one match of regex in the variable named text_var with replacement.
function(veranto_patch_once text_var what regex replacement)
    string(REGEX REPLACE "${regex}" "@VERANTO_PATCH_POINT@" marked "${${text_var}}")
    string(FIND "${marked}" "@VERANTO_PATCH_POINT@" first)
    string(FIND "${marked}" "@VERANTO_PATCH_POINT@" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "VST3 wrapper patch: ${what} in ${VERANTO_WRAPPER_SOURCE} is not the code the patch "
                            "was written for; review cmake/VerantoJucePatches.cmake")
    endif()
    string(REGEX REPLACE "${regex}" "${replacement}" patched "${${text_var}}")
    set(${text_var} "${patched}" PARENT_SCOPE)
endfunction()

# The wrapper's text, patched, in out_var.
function(veranto_patched_vst3_wrapper wrapper out_var)
    set(VERANTO_WRAPPER_SOURCE "${wrapper}")
    file(READ "${wrapper}" text)
    set(ws "[ \t\r\n]*")

    # The state trailer, checked before the wrapper reads it.
    set(check [=[

                // Patched in by the ORU Veranto build (cmake/VerantoJucePatches.cmake): a trailer
                // that does not fit the block, or private data this wrapper never writes, is not
                // the wrapper's; the whole block is the plug-in's state.
                if (! ::veranto::WrapperStateTrailer::isWellFormed (data, (std::uint64_t) size))
                {
                    pluginInstance->setStateInformation (data, static_cast<int> (size));
                    return;
                }

                ]=])
    veranto_patch_once(text "the trailer code"
        "(privateDataSize = ByteOrder::swapIfBigEndian \\(privateDataSize\\);)${ws}(size -= privateDataSize \\+ jucePrivDataIdentifierSize \\+ sizeof \\(uint64\\);)"
        "\\1${check}\\2")

    # Reading a state: setState of its own; the framework's, renamed, is no longer called.
    veranto_patch_once(text "setState"
        "tresult PLUGIN_API setState \\(IBStream\\* state\\) override"
        [=[tresult PLUGIN_API setState (IBStream* state) override
    {
        // Patched in by the ORU Veranto build (cmake/VerantoJucePatches.cmake), in place of the
        // framework's reading below: that wrote each read over the start of its buffer and
        // loaded whatever came before a read error. A read error, or a block the plug-in's
        // state check refuses, loads nothing (host bypass included) and is reported; an end
        // before the stream's reported size is not an error (some hosts report a wrong size).
       #if JUCE_VST3_CAN_REPLACE_VST2
        #error "This reading does not look for VST2-compatible states"
       #endif
        assertHostMessageThread();

        if (state == nullptr)
            return kInvalidArgument;

        FUnknownPtr<IBStream> stateRefHolder (state); // in case the caller has not counted its reference

        if (state->seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
            return kResultFalse;

       #if JUCE_MAJOR_VERSION >= 8
        const auto& hostType = detail::PluginUtilities::getHostType();
       #else
        const auto& hostType = getHostType();
       #endif

        // As in the framework's reading: FL Studio's stream sizes are not used, and WaveLab's
        // read results are not errors (its reads report failure while delivering bytes).
        Steinberg::int64 reportedSize = -1;
        FUnknownPtr<ISizeableStream> sizeable (state);
        if (hostType.isFruityLoops() || sizeable == nullptr || sizeable->getStreamSize (reportedSize) != kResultOk)
            reportedSize = -1;
        const bool readResultsCount = ! hostType.isWavelab();

        const auto read = [state, readResultsCount] (void* destination, int bytes, int& bytesRead)
        {
            Steinberg::int32 count = 0;
            const auto result = state->read (destination, bytes, &count);
            bytesRead = count;
            return result == kResultOk || ! readResultsCount;
        };

        std::vector<char> block;
        if (! ::veranto::HostStateStream::readAll (read, reportedSize, block)
            || ! ::veranto::HostStateStream::isLoadable (block.data(), block.size()))
            return kResultFalse;

        setStateInformation (block.data(), static_cast<int> (block.size()));
        return kResultTrue;
    }

    tresult verantoUnpatchedSetState (IBStream* state)]=])

    # Writing a state: every byte, however much each write takes.
    veranto_patch_once(text "getState's write"
        "return state->write \\(mem.getData\\(\\), \\(Steinberg::int32\\) mem.getSize\\(\\)\\);"
        [=[// Patched in by the ORU Veranto build (cmake/VerantoJucePatches.cmake): a stream may take
        // part of each write, which the framework's single write did not look at.
        const auto write = [state] (const void* source, int bytes, int& bytesWritten)
        {
            Steinberg::int32 count = bytes;
            const auto result = state->write (const_cast<void*> (source), bytes, &count);
            bytesWritten = count;
            return result == kResultOk;
        };
        return ::veranto::HostStateStream::writeAll (write, mem.getData(), mem.getSize()) ? kResultOk : kResultFalse;]=])

    # Preparing: the plug-in and the buffer mapper for at most the internal maximum.
    veranto_patch_once(text "preparePlugin"
        "void preparePlugin \\(double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay\\)${ws}{"
        [=[void preparePlugin (double sampleRate, int announcedBufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        // Patched in by the ORU Veranto build (cmake/VerantoJucePatches.cmake): the plug-in and
        // the buffer mapper are prepared for at most the plug-in's internal maximum, whatever the
        // host announces; processAudio runs longer blocks in pieces of the prepared size.
        const int bufferSize = ::veranto::HostBlockLimit::preparedSize (announcedBufferSize);
        verantoPieceSamples.store (bufferSize, std::memory_order_relaxed);
]=])

    # Processing: a block longer than prepared in pieces; the framework's processAudio, renamed,
    # runs each piece.
    veranto_patch_once(text "processAudio"
        "template <typename FloatType>${ws}void processAudio \\(Vst::ProcessData& data\\)"
        [=[// Patched in by the ORU Veranto build (cmake/VerantoJucePatches.cmake): the buffer mapper
    // copies each block into buffers prepared for verantoPieceSamples (preparePlugin); a longer
    // host block runs through them in pieces, each a copy of the process data whose channel
    // pointers start at the piece (HostBlockSplitter: fixed arrays, nothing allocated here).
    // Parameter changes were applied once for the whole block, before the first piece, as the
    // wrapper applies them for any block (processParameterChanges: each queue's last point).
   #if JucePlugin_WantsMidiInput || JucePlugin_ProducesMidiOutput
    #error "The pieces of a long block would each get all of its MIDI: give each piece its own events first"
   #endif
    ::veranto::HostBlockSplitter<Vst::ProcessData, Vst::AudioBusBuffers> verantoSplitter;
    std::atomic<int> verantoPieceSamples { 0 }; // until prepared none: a block's outputs are cleared

    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
        const int pieceSamples = verantoPieceSamples.load (std::memory_order_relaxed);
        if (data.numSamples < 0) // no block at all; the mapper would copy a huge count
            return;
        if (data.numSamples <= pieceSamples)
        {
            verantoProcessPreparedBlock<FloatType> (data);
            return;
        }

        if constexpr (std::is_same_v<FloatType, float>)
            verantoSplitter.process (data, &Vst::AudioBusBuffers::channelBuffers32, pieceSamples,
                                     [this] (Vst::ProcessData& piece) { verantoProcessPreparedBlock<float> (piece); });
        else
            verantoSplitter.process (data, &Vst::AudioBusBuffers::channelBuffers64, pieceSamples,
                                     [this] (Vst::ProcessData& piece) { verantoProcessPreparedBlock<double> (piece); });
    }

    template <typename FloatType>
    void verantoProcessPreparedBlock (Vst::ProcessData& data)]=])

    set(text "// Patched copy made by the ORU Veranto build from ${wrapper}
#include \"processor/HostBlockLimit.h\"
#include \"processor/HostBlockSplitter.h\"
#include \"processor/HostStateStream.h\"
#include \"processor/WrapperStateTrailer.h\"
#include <atomic>
#include <type_traits>
#include <vector>
${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    if(NOT VERANTO_WRAPPER_TO_CHECK)
        message(FATAL_ERROR "usage: cmake -DVERANTO_WRAPPER_TO_CHECK=<wrapper source> [-DVERANTO_PATCHED_OUT=<file>] -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    veranto_patched_vst3_wrapper("${VERANTO_WRAPPER_TO_CHECK}" patched)
    if(VERANTO_PATCHED_OUT)
        file(WRITE "${VERANTO_PATCHED_OUT}" "${patched}")
    endif()
    message(STATUS "VST3 wrapper patch: every piece applies to ${VERANTO_WRAPPER_TO_CHECK}")
else()
    include("${CMAKE_CURRENT_LIST_DIR}/VerantoPatchedWrapper.cmake")
    veranto_compile_patched_wrapper(FORMAT VST3 WRAPPER VST3/juce_VST3_Wrapper.cpp
                                    PATCHER veranto_patched_vst3_wrapper INCLUDE_WRAPPER_FOLDER)
endif()

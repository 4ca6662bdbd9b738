#pragma once

#include <algorithm>
#include <array>
#include <type_traits>

namespace veranto
{
/** Runs a host block longer than the prepared size as consecutive pieces for the patched VST3
    wrapper, whose buffers a longer block overran. Each piece is a copy of the host's process data
    pointing into the block, run in order so that in-place buffers are read before they are
    written. Fixed-size arrays, no allocation; generic over the SDK's ProcessData and
    AudioBusBuffers, so that it needs neither the SDK's headers nor the framework's.
*/
template <typename ProcessData, typename BusBuffers>
class HostBlockSplitter
{
public:
    static constexpr int maxBuses = 16; // per direction; the plug-in has one
    static constexpr int maxChannels = 64; // per direction, over all buses; the plug-in has two

    /** Calls processPiece (ProcessData&) for each piece of data, in order, each at most
        pieceSamples long; channels names the buses' pointers of the block's precision
        (&BusBuffers::channelBuffers32 or 64). A block that cannot be split (no piece length,
        negative counts, more buses or channels than the arrays hold) is not processed: its
        outputs are cleared. */
    template <typename Sample, typename ProcessPiece>
    void process (ProcessData& data, Sample** BusBuffers::*channels, int pieceSamples,
                  ProcessPiece&& processPiece) noexcept
    {
        static_assert (std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);
        auto& pointers = pointersFor<Sample>();

        if (pieceSamples < 1 || ! fits (data.inputs, data.numInputs, channels)
            || ! fits (data.outputs, data.numOutputs, channels))
        {
            clearOutputs (data, channels);
            return;
        }

        ProcessData piece = data;
        if (data.inputs != nullptr)
            piece.inputs = inputs.data();
        if (data.outputs != nullptr)
            piece.outputs = outputs.data();

        for (int start = 0; start < data.numSamples; start += pieceSamples)
        {
            piece.numSamples = std::min (pieceSamples, data.numSamples - start);
            moveTo (start, data.inputs, data.numInputs, inputs, pointers.in, channels);
            moveTo (start, data.outputs, data.numOutputs, outputs, pointers.out, channels);
            processPiece (piece);
        }
    }

private:
    template <typename Sample>
    struct Pointers
    {
        std::array<Sample*, maxChannels> in {}, out {};
    };

    template <typename Sample>
    Pointers<Sample>& pointersFor() noexcept
    {
        if constexpr (std::is_same_v<Sample, float>)
            return floatPointers;
        else
            return doublePointers;
    }

    template <typename Sample>
    static bool fits (const BusBuffers* buses, int count, Sample** BusBuffers::*channels) noexcept
    {
        if (count < 0 || count > maxBuses || (count > 0 && buses == nullptr))
            return false;
        int total = 0;
        for (int b = 0; b < count; ++b)
        {
            if (buses[b].*channels == nullptr)
                continue;
            if (buses[b].numChannels < 0 || buses[b].numChannels > maxChannels - total)
                return false;
            total += buses[b].numChannels;
        }
        return true;
    }

    // The buses of the piece starting `start` samples into the host's block.
    template <typename Sample>
    static void moveTo (int start, const BusBuffers* source, int count, std::array<BusBuffers, maxBuses>& buses,
                        std::array<Sample*, maxChannels>& pool, Sample** BusBuffers::*channels) noexcept
    {
        int used = 0;
        for (int b = 0; b < count; ++b)
        {
            buses[(size_t) b] = source[b];
            Sample** const hostChannels = source[b].*channels;
            if (hostChannels == nullptr)
                continue;
            for (int c = 0; c < source[b].numChannels; ++c)
                pool[(size_t) (used + c)] = hostChannels[c] != nullptr ? hostChannels[c] + start : nullptr;
            buses[(size_t) b].*channels = pool.data() + used;
            used += source[b].numChannels;
        }
    }

    template <typename Sample>
    static void clearOutputs (ProcessData& data, Sample** BusBuffers::*channels) noexcept
    {
        if (data.outputs == nullptr || data.numSamples <= 0)
            return;
        for (int b = 0; b < data.numOutputs; ++b)
            if (Sample** const hostChannels = data.outputs[b].*channels; hostChannels != nullptr)
                for (int c = 0; c < data.outputs[b].numChannels; ++c)
                    if (hostChannels[c] != nullptr)
                        std::fill (hostChannels[c], hostChannels[c] + data.numSamples, Sample {});
    }

    std::array<BusBuffers, maxBuses> inputs {}, outputs {};
    Pointers<float> floatPointers;
    Pointers<double> doublePointers;
};
} // namespace veranto

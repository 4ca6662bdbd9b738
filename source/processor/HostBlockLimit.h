#pragma once

namespace veranto
{
/** The longest block the plug-in prepares for, whatever the host announces.

    The host announces its longest block before it processes, and everything sized at prepare
    time follows that number: the signal chain's buffers, and in the VST3 build the framework
    wrapper's copies of the host's channels. An announcement of 16,777,216 samples took gigabytes;
    2^31 - 1 aborted. The chain (VerantoAudioProcessor) and the VST3 wrapper (patched by
    cmake/VerantoJucePatches.cmake) are prepared for at most maxSamples; a longer block is
    processed in pieces of the prepared size.

    Plain C++ with no framework headers: the patched wrapper includes it before its own.
*/
class HostBlockLimit
{
public:
    static constexpr int maxSamples = 8192; // 171 ms at 48 kHz, longer than any block a host uses live

    /** The size to prepare for when the host announces `announced` samples: at most maxSamples,
        and at least one (a non-positive announcement says nothing, so the chain runs a sample
        at a time, as it does when prepared for none). */
    static constexpr int preparedSize (long long announced) noexcept
    {
        return announced < 1 ? 1 : announced > maxSamples ? maxSamples : static_cast<int> (announced);
    }
};
} // namespace veranto

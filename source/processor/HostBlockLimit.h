#pragma once

namespace veranto
{
/** The longest block the plug-in prepares for, whatever the host announces: buffers follow the
    announced size, and absurd announcements took gigabytes or aborted. The chain and the patched
    VST3 wrapper run longer blocks in pieces. Plain C++ with no framework headers: the patched
    wrapper includes it before its own (see docs/state-and-input-checks.md).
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

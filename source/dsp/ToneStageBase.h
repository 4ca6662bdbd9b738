#pragma once

#include "common/ExactlyEqual.h"

#include <cmath>

namespace veranto
{
/** What the tone stages share, as the base of each (Derived has a resetFilters()): the value
    moving across each chunk from where the previous chunk left it, and the idle rule: a stage at
    0 dB now and before does no work, its filters cleared once as it goes idle, so that a later
    boost starts from silence.
*/
template <typename Derived>
class ToneStageBase
{
public:
    // A value across one chunk of n samples: sample j at from + (j + 1)(to - from) / n, so that
    // the last sample reaches it.
    struct Ramp
    {
        float from, to;
        int samples;
        bool moving; // from and to differ: otherwise every sample is at to

        Ramp (float fromDb, float toDb, int n) noexcept
            : from (fromDb)
            , to (toDb)
            , samples (n)
            , moving (! exactlyEqual (fromDb, toDb))
        {
        }

        float at (int j) const noexcept
        {
            return moving ? from + static_cast<float> (j + 1) * (to - from) / static_cast<float> (samples) : to;
        }
    };

    // The bells' damping k (1/Q) for Q 0.92, the width most tone bells share.
    static constexpr float dampingQ092 = 1.0869565f;

    // Within this distance of 0 dB a control counts as idle.
    static constexpr float idleDb = 0.001f;

    // The next chunk starts at dB, without a ramp.
    void snap (float dB) noexcept { lastDb = dB; }

    // Clears the filters; the control counts as having run, so that idle it clears them once more.
    void reset() noexcept
    {
        stage().resetFilters();
        wasActive = true;
    }

    // Starts a chunk at dB and returns whether the control runs in it; one going idle clears its
    // filters.
    bool start (float dB) noexcept
    {
        targetDb = dB;
        const bool active = ! (std::abs (dB) < idleDb && std::abs (lastDb) < idleDb);
        if (! active && wasActive)
            stage().resetFilters();
        wasActive = active;
        return active;
    }

    // Ends the chunk: the next one starts where this one ended.
    void finish() noexcept { lastDb = targetDb; }

protected:
    // The previous chunk's value, and the ramp from there to this chunk's across n samples.
    float previous() const noexcept { return lastDb; }
    Ramp ramp (int n) const noexcept { return { lastDb, targetDb, n }; }
    // The same for a value that follows from the control's own (a companion cut).
    template <typename Function>
    Ramp ramp (int n, Function&& valueFor) const noexcept
    {
        return { valueFor (lastDb), valueFor (targetDb), n };
    }

private:
    Derived& stage() noexcept { return static_cast<Derived&> (*this); }

    float lastDb = 0.0f;
    float targetDb = 0.0f;
    bool wasActive = true; // whether the control ran in the previous chunk
};
} // namespace veranto

#pragma once

#include "dsp/Float2.h"

#include <array>

namespace veranto
{
/** BRILLO's high shelf: the cookbook high shelf at 9 kHz (below 0.45 x the sample rate), Q 0.5,
    as a transposed direct form II biquad per channel. When BRILLO moves, the coefficients ramp
    sample by sample from the last chunk's design to this chunk's.
*/
class BrilloShelf
{
public:
    using Coefficients = std::array<float, 5>; // b0, b1, b2, a1, a2, each over a0

    void prepare (double sampleRate) noexcept;

    // Clears both channels' memories; the design stays.
    void clear() noexcept;

    // The design for a shelf gain in dB (-100 dB or below: a gain of 0).
    Coefficients designFor (float gainDb) const noexcept;

    const Coefficients& getCoefficients() const noexcept { return coefficients; }
    void setCoefficients (const Coefficients& newCoefficients) noexcept { coefficients = newCoefficients; }

    /** Both channels for a run of samples inside the tone stages' per-sample loop, the
        coefficients moving from the shelf's current ones to target over numSamples samples.
        A mono run leaves channel 1's memories alone. */
    struct Run
    {
        Run (const BrilloShelf& shelf, const Coefficients& target, int numSamples) noexcept;

        // Sample j of the run.
        Float2 tick (Float2 x, int j) noexcept
        {
            const float position = static_cast<float> (j);
            const auto coefficient = [&] (size_t i)
            { return Float2::broadcast (moving ? start[i] + position * step[i] : start[i]); };
            const Float2 b0 = coefficient (0), b1 = coefficient (1), b2 = coefficient (2);
            const Float2 a1 = coefficient (3), a2 = coefficient (4);
            const Float2 y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        void storeTo (BrilloShelf& shelf, int channels) const noexcept;

        Float2 z1, z2;
        Coefficients start, step {};
        bool moving;
    };

    static constexpr float nominalCutoffHz = 9000.0f;
    static constexpr float shelfQ = 0.5f;

private:
    double sampleRate = 44100.0;
    float cutoffHz = nominalCutoffHz; // below 0.45 x the sample rate once prepared
    std::array<float, 2> z1 {}, z2 {}; // per channel
    Coefficients coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
};
} // namespace veranto

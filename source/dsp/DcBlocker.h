#pragma once

#include <algorithm>

namespace veranto
{
// The 5 Hz DC blocker after the saturation stage, one per channel, in double precision.
struct DcBlocker
{
    static constexpr double cornerHz = 5.0;
    // The pole stays within these whatever the rate (below about 314 Hz it would fall under 0.9).
    static constexpr double minPole = 0.9, maxPole = 0.999999;

    double pole = 0.9993; // R; about the pole at 44.1 kHz until prepared
    double x1 = 0.0, y1 = 0.0; // the previous input and output

    static double poleFor (double sampleRate) noexcept
    {
        constexpr double twoPi = 6.283185307179586;
        return std::clamp (1.0 - twoPi * cornerHz / sampleRate, minPole, maxPole);
    }

    void prepare (double sampleRate) noexcept
    {
        pole = poleFor (sampleRate);
        reset();
    }

    // Memories only; the pole stays.
    void reset() noexcept
    {
        x1 = 0.0;
        y1 = 0.0;
    }

    // y = (x - x1) + pole · y1
    float processSample (float input) noexcept
    {
        const double x = static_cast<double> (input);
        const double y = (x - x1) + pole * y1;
        x1 = x;
        y1 = y;
        return static_cast<float> (y);
    }

    void process (float* samples, int numSamples) noexcept
    {
        DcBlocker b = *this; // a local copy cannot alias the audio: it stays in registers
        for (int i = 0; i < numSamples; ++i)
            samples[i] = b.processSample (samples[i]);
        *this = b;
    }

    // Two channels side by side: their recurrences overlap.
    static void processPair (DcBlocker& left, DcBlocker& right, float* x0, float* x1, int numSamples) noexcept
    {
        DcBlocker l = left, r = right;
        for (int i = 0; i < numSamples; ++i)
        {
            x0[i] = l.processSample (x0[i]);
            x1[i] = r.processSample (x1[i]);
        }
        left = l;
        right = r;
    }
};
} // namespace veranto

#pragma once

#include <algorithm>

// The 5 Hz DC blocker after the saturation stage, one per channel, in double precision.
struct DcBlocker
{
    double pole = 0.9993; // R
    double x1 = 0.0;      // previous input
    double y1 = 0.0;      // previous output

    // pole = clamp(1 - 2π·5 / sampleRate, 0.9, 0.999999); memories cleared.
    static double poleFor (double sampleRate) noexcept
    {
        return std::clamp (1.0 - 31.41592653589793 / sampleRate, 0.9, 0.999999);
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

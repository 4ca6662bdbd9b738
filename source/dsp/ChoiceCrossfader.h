#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// Click-free switching of a choice parameter (INPUT_SOURCE, HPF_STATE, LPF_STATE, COMP_ROUTING).
// A value type holding the crossfade state; process() runs one chunk of the whole algorithm
// (request, then either in-place processing or the 10 ms linear fade through a scratch buffer).
struct ChoiceCrossfader
{
    int current = -1;  // choice now in force; -1 = none yet
    int previous = -1; // choice being faded out; -1 = none
    int remaining = 0; // samples of crossfade still to go; 0 = not fading
    int length = 1;    // crossfade length in samples

    static int lengthFor (double sampleRate) noexcept
    {
        return std::max (1, static_cast<int> (std::lround (0.010 * sampleRate)));
    }

    // No choice yet, not fading, a fade of max(1, round(0.010 × sampleRate)) samples.
    void prepare (double sampleRate) noexcept
    {
        current = -1;
        previous = -1;
        remaining = 0;
        length = lengthFor (sampleRate);
    }

    // The choice is in force at once, with no fade (after preparing or resetting the chain).
    void snap (int choice) noexcept
    {
        current = choice;
        previous = choice;
        remaining = 0;
    }

    // Requests this choice for the chunk. Returns true when it has just become the choice in
    // force after another one, i.e. when the caller must set up its state before using it.
    bool request (int choice) noexcept
    {
        if (current < 0)
        {
            current = choice;
            return false;
        }
        if (choice != current)
        {
            previous = current;
            remaining = length;
            current = choice;
            return true;
        }
        return false;
    }

    bool isFading() const noexcept { return remaining > 0; }

    // One chunk with the requested choice:
    //   resetChoice (int choice)               sets up the state of a choice coming in (previous is
    //                                          the one going out)
    //   processChoice (int choice, AudioBuffer<float>&, int channels, int samples)  runs it in place
    // scratch must have been sized in prepare; nothing is allocated here.
    template <typename ResetChoice, typename ProcessChoice>
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                  juce::AudioBuffer<float>& scratch, int choice,
                  ResetChoice&& resetChoice, ProcessChoice&& processChoice)
    {
        if (request (choice))
            resetChoice (current);

        if (remaining <= 0 || scratch.getNumChannels() < numChannels || scratch.getNumSamples() < numSamples)
        {
            remaining = 0;
            processChoice (current, buffer, numChannels, numSamples);
            return;
        }

        if (buffer.hasBeenCleared())
        {
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::clear (scratch.getWritePointer (c), numSamples);
        }
        else
        {
            for (int c = 0; c < numChannels; ++c)
                scratch.copyFrom (c, 0, buffer, c, 0, numSamples);
        }

        processChoice (previous, scratch, numChannels, numSamples);
        processChoice (current, buffer, numChannels, numSamples);

        const int faded = length - remaining; // samples of the fade already done
        const float fadeLength = static_cast<float> (length);
        for (int c = 0; c < numChannels; ++c)
        {
            float* out = buffer.getWritePointer (c);
            const float* old = scratch.getReadPointer (c);
            for (int j = 0; j < numSamples; ++j)
            {
                const float w = std::min (1.0f, static_cast<float> (faded + j + 1) / fadeLength);
                out[j] = old[j] + (out[j] - old[j]) * w;
            }
        }

        remaining = std::max (0, remaining - numSamples);
    }
};

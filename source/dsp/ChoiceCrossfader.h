#pragma once

#include "dsp/ChannelPair.h"
#include "dsp/StageSpec.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace veranto
{
/** Click-free switching between the choices of a selector (INPUT_SOURCE, HPF_STATE, LPF_STATE,
    COMP_ROUTING): when the choice changes, the outgoing choice keeps running on a copy of the
    input for 10 ms while the output fades linearly to the incoming one. A change during a fade
    starts a fresh fade from the interrupted choice. The stage that owns it says what a choice
    does: process() calls back into it.
*/
class ChoiceCrossfader
{
public:
    static constexpr double fadeSeconds = 0.010;

    // The fade's length in samples: round(0.010 × sampleRate), at least 1.
    static int lengthFor (double sampleRate) noexcept
    {
        return std::max (1, static_cast<int> (std::lround (fadeSeconds * sampleRate)));
    }

    // Sizes the copy for the outgoing choice (allocates); no choice in force yet.
    void prepare (const StageSpec& spec)
    {
        if (scratch.getNumChannels() != spec.channels || scratch.getNumSamples() != spec.maxBlockSize)
            scratch.setSize (spec.channels, spec.maxBlockSize);
        scratch.clear();
        current = noChoice;
        previous = noChoice;
        remaining = 0;
        length = lengthFor (spec.sampleRate);
    }

    // The choice is in force at once, with no fade (after preparing or resetting the chain).
    void snap (int choice) noexcept
    {
        current = choice;
        previous = choice;
        remaining = 0;
    }

    // Whether a chunk with this choice would simply run the choice in force: no fade under way
    // or starting.
    bool isSteadyAt (int choice) const noexcept { return choice == current && remaining <= 0; }

    /** One chunk with the requested choice, in place:
          enterChoice (int incoming, int outgoing)  sets up the state of a choice that has just
                                                    replaced another one (called before it runs)
          processChoice (int choice, ChannelPair)   runs a choice on audio in place
        The first choice ever requested is taken without a fade. A chunk longer than prepared is
        not faded: the incoming choice takes over at once. Nothing is allocated here. */
    template <typename EnterChoice, typename ProcessChoice>
    void process (ChannelPair audio, int choice, EnterChoice&& enterChoice, ProcessChoice&& processChoice)
    {
        if (current == noChoice)
        {
            current = choice;
        }
        else if (choice != current)
        {
            previous = current;
            remaining = length;
            current = choice;
            enterChoice (current, previous);
        }

        if (remaining <= 0 || scratch.getNumChannels() < audio.channels || scratch.getNumSamples() < audio.samples)
        {
            remaining = 0;
            processChoice (current, audio);
            return;
        }

        const auto outgoing = ChannelPair::of (scratch, audio.channels, audio.samples);
        for (int c = 0; c < audio.channels; ++c)
            std::copy_n (audio.channel (c), audio.samples, outgoing.channel (c));

        processChoice (previous, outgoing);
        processChoice (current, audio);

        const int faded = length - remaining; // samples of the fade already done
        const float fadeLength = static_cast<float> (length);
        for (int c = 0; c < audio.channels; ++c)
        {
            float* out = audio.channel (c);
            const float* old = outgoing.channel (c);
            for (int j = 0; j < audio.samples; ++j)
            {
                const float w = std::min (1.0f, static_cast<float> (faded + j + 1) / fadeLength);
                out[j] = old[j] + (out[j] - old[j]) * w;
            }
        }

        remaining = std::max (0, remaining - audio.samples);
    }

private:
    static constexpr int noChoice = -1;

    juce::AudioBuffer<float> scratch; // the outgoing choice's copy of the input
    int current = noChoice; // the choice in force
    int previous = noChoice; // the choice being faded out
    int remaining = 0; // samples of fade still to go; 0 = not fading
    int length = 1; // the fade's length in samples
};
} // namespace veranto

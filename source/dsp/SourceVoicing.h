#pragma once

#include "dsp/ChoiceCrossfader.h"
#include "dsp/InputVoicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The input source selector's stage: nothing for "MIC" (choice 0), the fixed voicings for
    "LINE 1" (1) and "LINE 2" (2), crossfaded over 10 ms when the choice changes. A voicing
    chosen anew starts from cleared state.
*/
class SourceVoicing
{
public:
    SourceVoicing();

    void prepare (double sampleRate);
    void reset() noexcept;

    // The choice is in force at once, without a fade.
    void snap (int choice) noexcept { crossfader.snap (choice); }

    // scratch: a buffer of the prepared size, used while fading.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                  juce::AudioBuffer<float>& scratch, int choice) noexcept;

private:
    InputVoicing line1, line2;
    ChoiceCrossfader crossfader;
};

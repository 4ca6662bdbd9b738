/*
 * Checks every high-pass and low-pass choice of the cut-filter bank against the Butterworth
 * response its label names, at three sample rates. Each choice is run with the other selector at
 * its default, so the expected gain is the product of both labelled responses, measured on each
 * channel by the shared sine-fit helper.
 */
#include "DspTestHelpers.h"
#include "common/FilterLabel.h"
#include "dsp/CutFilters.h"
#include "processor/Controls.h"

#include <gtest/gtest.h>

#include <string>

using namespace veranto;
using namespace dsptest;

namespace
{
// Label text of a control's choice; id must name an existing control and index must lie within its
// choices.
std::string choiceText (const char* id, int index) { return Controls::find (id)->choices[(size_t) index].label; }
} // namespace

// Each HPF and LPF choice does what its text says: the Butterworth response of the order its slope
// names, at the corner it names, measured on the bank the chain runs (the other selector at its
// own choice, whose response is expected too).
TEST (CutFilters, EveryChoiceMatchesItsText)
{
    EXPECT_EQ (signal_test::readFilterLabel ("80 Hz (18 dB/oct)").cornerHz, 80.0);
    EXPECT_EQ (signal_test::readFilterLabel ("8 kHz (12 dB/oct)").order, 2);

    const auto defaultOf = [] (const char* id) { return (int) Controls::find (id)->defaultValue; };
    struct Setting
    {
        int highPass, lowPass;
    };
    std::vector<Setting> settings;
    // The default pair is added by both loops, so it is measured twice.
    for (int h = 0; h < ChainSettings::hpfChoices; ++h)
        settings.push_back ({ h, defaultOf ("LPF_STATE") });
    for (int l = 0; l < ChainSettings::lpfChoices; ++l)
        settings.push_back ({ defaultOf ("HPF_STATE"), l });

    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (const auto& setting : settings)
        {
            const auto hpf = choiceText ("HPF_STATE", setting.highPass),
                       lpf = choiceText ("LPF_STATE", setting.lowPass);
            CutFilters bank;
            StageSpec spec;
            spec.sampleRate = fs;
            spec.maxBlockSize = 256;
            spec.channels = 2;
            bank.prepare (spec);
            const CutFilters::Choices choices { setting.highPass, setting.lowPass };
            bank.snap (choices);

            const double hpCorner = signal_test::readFilterLabel (hpf).cornerHz;
            const double lpCorner = signal_test::readFilterLabel (lpf).cornerHz;
            // Probe points around both corners. For a 16 kHz low-pass corner, 1.25 × 16000 = 20000
            // Hz is above 0.45 × 44100 = 19845 Hz, so it is skipped at 44.1 kHz but measured at 48
            // kHz.
            for (double f : { hpCorner / 2, hpCorner, hpCorner * 2, 1000.0, lpCorner / 2, lpCorner, lpCorner * 1.25 })
            {
                if (f > 0.45 * fs)
                    continue;
                // Both selectors shape the output at once, so the expected magnitude multiplies
                // the two label responses before conversion to dB.
                const double expectedDb = toDb (highPassOfLabel (hpf, f, fs) * lowPassOfLabel (lpf, f, fs));
                MeasureOptions opt;
                opt.numChannels = 2;
                const auto gains = measureGains (
                    [&] (juce::AudioBuffer<float>& b)
                    { bank.process (ChannelPair::of (b, b.getNumChannels(), b.getNumSamples()), choices); },
                    f, fs, opt);
                for (double g : gains)
                    EXPECT_NEAR (toDb (g), expectedDb, 0.03)
                        << hpf << " and " << lpf << " at " << f << " Hz, " << fs << " Hz";
            }
        }
}

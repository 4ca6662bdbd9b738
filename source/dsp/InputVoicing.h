#pragma once

#include "dsp/BandDetector.h"
#include "dsp/ChannelPair.h"
#include "dsp/FilterSection.h"
#include "dsp/StageSpec.h"
#include "dsp/SvfEqBand.h"
#include "dsp/TptBandPass.h"

#include <array>

namespace veranto
{
/** One input voicing ("LINE 1" or "LINE 2"): a high-pass and a low-pass, static EQ bands, a
    dynamic bell at 3121 Hz and an output gain. The dynamic bell always cuts 1 dB, and up to 6 dB
    more while the 3.1 kHz region stands above its own long-term level (its band detector
    listens to a band-pass at the same frequency, the mean of the channels). Both voicings are
    this class with a different Settings row.
*/
class InputVoicing
{
public:
    // One static EQ band.
    struct Band
    {
        bool on;
        float hz;
        float q;
        float gainDb;
    };

    // What makes one voicing, its static bands named by what they treat and run in this order.
    struct Settings
    {
        FilterSection::Design highPass, lowPass;
        Band lowShelf; // warmth below it
        Band body; // a bell on the instrument's body
        Band box; // a bell on the boxy low mids
        Band honk; // a bell on the nasal region around 1 kHz
        float outputDb;
    };

    static constexpr Band off { false, 0.0f, 0.0f, 0.0f }; // a band the voicing does without

    // Piezo pickups: a gentle low shelf, the box at 350 Hz and the quack at 1 kHz taken out.
    static constexpr Settings line1 {
        { FilterSection::Kind::highPass, 80.0f, 3 }, // 18 dB/octave
        { FilterSection::Kind::lowPass, 10000.0f, 2 }, // 12 dB/octave
        { true, 150.0f, 0.7071f, 3.0f }, // low shelf
        off, // body
        { true, 350.0f, 1.0f, -7.0f }, // box
        { true, 1000.0f, 1.0f, -3.0f }, // honk (the quack)
        2.0f, // output, dB
    };

    // Magnetic and DI sources: body at 120 Hz, the mud at 300 Hz and the honk at 1 kHz cut.
    static constexpr Settings line2 {
        { FilterSection::Kind::highPass, 75.0f, 4 }, // 24 dB/octave
        { FilterSection::Kind::lowPass, 12000.0f, 2 }, // 12 dB/octave
        off, // low shelf
        { true, 120.0f, 2.0f, 6.0f }, // body
        { true, 300.0f, 0.75f, -12.0f }, // box (the mud)
        { true, 1000.0f, 1.0f, -9.0f }, // honk
        6.0f, // output, dB
    };

    explicit InputVoicing (const Settings& voicing) noexcept
        : settings (voicing)
    {
    }

    // Designs every filter for the rate and prepares the detector.
    void prepare (const StageSpec& spec);

    // Clears every filter's memories and the detector.
    void reset() noexcept;

    // In place on the one or two channels.
    void process (ChannelPair audio) noexcept;

    // The dynamic band's gain in dB as last applied: the fixed -1 dB plus the detector's cut.
    float getDynamicBandDb() const noexcept { return dynamicBands[0].cachedGainDb; }

private:
    using BandPair = std::array<SvfEqBand, 2>; // channel 0, channel 1

    // The per-sample loops, with the orders and the bands in use fixed at compile time for
    // voicings shaped like line1 or line2, at run time for any other.
    enum class Layout
    {
        general,
        line1,
        line2
    };

    template <Layout layout, bool stereo>
    void run (ChannelPair audio) noexcept;

    // The static part of the voicing, in place: band-limiting and the static EQ bands.
    template <Layout layout, bool stereo>
    void shape (ChannelPair audio) noexcept;

    Settings settings;
    FilterSection highPass, lowPass;
    BandPair lowShelfBands, bodyBands, boxBands, honkBands, dynamicBands;
    std::array<TptBandPass, 2> detectFilters;
    BandDetector detector;
    float outputGain = 1.0f;
    // The detection and the dynamic band run in pieces this long; the scratch holds the levels
    // of one piece and the dynamic band's gains for the one before.
    static constexpr int piece = 64;
    std::array<float, 2 * piece> scratch {};
};
} // namespace veranto

#include "dsp/InputVoicing.h"

#include "dsp/ChannelPair.h"
#include "dsp/DspMath.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/TptBandPassPair.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
// The two voicings' own stages; the dynamic band at 3121 Hz is the same in both.
struct Voicing
{
    float highPassHz; int highPassOrder; float lowPassHz; int lowPassOrder;
    bool hasLowShelf; float lowShelfHz, lowShelfQ, lowShelfDb;
    float band2Hz, band2Q, band2Db, band3Hz, band3Q, band3Db;
    bool hasBand4; float band4Hz, band4Q, band4Db;
    float outputDb;
};

// Piezo pickups: a gentle low shelf, the box at 350 Hz and the quack at 1 kHz taken out.
constexpr Voicing line1 { 80.0f, 3, 10000.0f, 2,   true, 150.0f, 0.7071f, 3.0f,   350.0f, 1.0f, -7.0f,
                          1000.0f, 1.0f, -3.0f,   false, 0.0f, 0.0f, 0.0f,   2.0f };
// Magnetic and DI sources: body at 120 Hz, the mud at 300 Hz and the honk at 1 kHz cut.
constexpr Voicing line2 { 75.0f, 4, 12000.0f, 2,   false, 0.0f, 0.0f, 0.0f,   120.0f, 2.0f, 6.0f,
                          300.0f, 0.75f, -12.0f,   true, 1000.0f, 1.0f, -9.0f,   6.0f };

void configure (InputVoicing& v, const Voicing& settings) noexcept
{
    v.highPassHz = settings.highPassHz;
    v.highPassOrder = settings.highPassOrder;
    v.lowPassHz = settings.lowPassHz;
    v.lowPassOrder = settings.lowPassOrder;
    v.hasLowShelf = settings.hasLowShelf;
    v.lowShelfHz = settings.lowShelfHz;
    v.lowShelfQ = settings.lowShelfQ;
    v.lowShelfDb = settings.lowShelfDb;
    v.band2Hz = settings.band2Hz;
    v.band2Q = settings.band2Q;
    v.band2Db = settings.band2Db;
    v.band3Hz = settings.band3Hz;
    v.band3Q = settings.band3Q;
    v.band3Db = settings.band3Db;
    v.hasBand4 = settings.hasBand4;
    v.band4Hz = settings.band4Hz;
    v.band4Q = settings.band4Q;
    v.band4Db = settings.band4Db;
    v.outputDb = settings.outputDb;
}
} // namespace

void InputVoicing::configureLine1() noexcept { configure (*this, line1); }
void InputVoicing::configureLine2() noexcept { configure (*this, line2); }

void InputVoicing::prepare (double sampleRate)
{
    highPass.design (sampleRate, FilterSection::Kind::highPass, highPassHz, highPassOrder);
    lowPass.design (sampleRate, FilterSection::Kind::lowPass, lowPassHz, lowPassOrder);

    const auto setPair = [&] (size_t first, float hz, float q, SvfEqBand::Shape shape) {
        bands[first].setup (sampleRate, hz, q, shape);
        bands[first + 1].setup (sampleRate, hz, q, shape);
    };

    if (hasLowShelf)
        setPair (0, lowShelfHz, lowShelfQ, SvfEqBand::Shape::lowShelf);
    setPair (2, band2Hz, band2Q, SvfEqBand::Shape::bell);
    setPair (4, band3Hz, band3Q, SvfEqBand::Shape::bell);
    if (hasBand4)
        setPair (6, band4Hz, band4Q, SvfEqBand::Shape::bell);
    setPair (8, dynamicHz, dynamicQ, SvfEqBand::Shape::bell);

    for (auto& filter : detectFilters)
        filter.setup (sampleRate, dynamicHz, dynamicQ);

    outputGain = gainFromDb (outputDb);

    detector.prepare (sampleRate, 10.0f, 200.0f, 3.0f, 45.0f);
}

void InputVoicing::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
    for (auto& b : bands)
        b.clearMemories();
    for (auto& f : detectFilters)
        f.reset();
    detector.reset();
}

void InputVoicing::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto pair = ChannelPair::of (buffer, numChannels, numSamples);
    if (pair.isEmpty())
        return;

    // The two voicings' layouts get loops of their own, with the section orders and the stages
    // in use fixed at compile time: tests and order switches inside the per-sample loop cost
    // as much as the filters. Anything else takes the general loop.
    const bool line1Layout = highPass.order == 3 && lowPass.order == 2 && hasLowShelf && ! hasBand4;
    const bool line2Layout = highPass.order == 4 && lowPass.order == 2 && ! hasLowShelf && hasBand4;
    pair.dispatch ([&] (auto stereo) {
        constexpr bool both = decltype (stereo)::value;
        if (line1Layout)
            run<Layout::line1, both> (pair.x0, pair.x1, pair.samples);
        else if (line2Layout)
            run<Layout::line2, both> (pair.x0, pair.x1, pair.samples);
        else
            run<Layout::general, both> (pair.x0, pair.x1, pair.samples);
    });
}

template <InputVoicing::Layout layout, bool stereo>
void InputVoicing::run (float* x0, float* x1, int samples) noexcept
{
    const int channels = stereo ? 2 : 1;

    // Both channels at once through band pairs; a mono run carries silence in channel 1's lane
    // and stores only channel 0's state back. All of it local: it cannot alias the audio.
    FilterSection::Run hp (highPass), lp (lowPass);
    SvfEqBandPair shelf (bands[0], bands[1]), bell2 (bands[2], bands[3]), bell3 (bands[4], bands[5]),
        bell4 (bands[6], bands[7]), dynamic (bands[8], bands[9]);
    TptBandPassPair detect (detectFilters);
    auto bandDetector = detector;
    const bool lowShelfOn = layout == Layout::line1 || (layout == Layout::general && hasLowShelf);
    const bool band4On = layout == Layout::line2 || (layout == Layout::general && hasBand4);
    const float shelfDb = lowShelfDb, bell2Db = band2Db, bell3Db = band3Db, bell4Db = band4Db;
    const float maxCutDb = dynamicMaxCutDb, staticDb = dynamicStaticDb;
    const Float2 makeup = Float2::broadcast (outputGain);
    float cachedDb = dynamicCachedDb;
    float cachedGain = dynamicCachedGain;
    const float channelCount = static_cast<float> (channels);

    const auto load = [&] (int j) { return Float2::loadFrame<stereo> (x0, x1, j); };
    const auto store = [&] (Float2 x, int j) { x.storeFrame<stereo> (x0, x1, j); };
    const auto bandLimit = [&] (Float2 x) {
        if constexpr (layout == Layout::line1)
            return lp.tickOrder<2> (hp.tickOrder<3> (x));
        else if constexpr (layout == Layout::line2)
            return lp.tickOrder<2> (hp.tickOrder<4> (x));
        else
            return lp.tick (hp.tick (x));
    };

    // In pieces of the scratch buffer's length: band-limiting and the static EQ stages, with the
    // detection band-pass (the mean of the channels' outputs goes to the scratch buffer); then the
    // detector turning it into the dynamic band's gain; then the dynamic band. The detector has a
    // loop of its own: the library calls for its logarithm and the gain would make a filter loop
    // save and restore its state around them.
    for (int begin = 0; begin < samples; begin += scratchLength)
    {
        const int end = std::min (samples, begin + scratchLength);

        for (int j = begin; j < end; ++j)
        {
            Float2 x = bandLimit (load (j));
            if (lowShelfOn)
                x = shelf.tickShelf (x, shelf.gainFor (shelfDb));
            x = bell2.tickBell (x, bell2.gainFor (bell2Db));
            x = bell3.tickBell (x, bell3.gainFor (bell3Db));
            if (band4On)
                x = bell4.tickBell (x, bell4.gainFor (bell4Db));
            store (x, j);

            const Float2 band = detect.tick (x);
            const float sum = stereo ? band.first() + band.second() : 0.0f + band.first();
            scratch[static_cast<size_t> (j - begin)] = sum / channelCount;
        }

        for (size_t k = 0; k < static_cast<size_t> (end - begin); ++k)
        {
            const float dB = bandDetector.process (scratch[k], maxCutDb) + staticDb;
            if (! exactlyEqual (dB, cachedDb))
            {
                cachedDb = dB;
                cachedGain = gainFromDbViaExp (dB);
            }
            scratch[k] = cachedGain;
        }

        for (int j = begin; j < end; ++j)
            store (dynamic.tickBell (load (j), scratch[static_cast<size_t> (j - begin)]) * makeup, j);
    }

    hp.finish (highPass, channels);
    lp.finish (lowPass, channels);
    if (lowShelfOn)
        shelf.storeTo (bands[0], bands[1], channels);
    bell2.storeTo (bands[2], bands[3], channels);
    bell3.storeTo (bands[4], bands[5], channels);
    if (band4On)
        bell4.storeTo (bands[6], bands[7], channels);
    dynamic.storeTo (bands[8], bands[9], channels);
    detect.storeTo (detectFilters, channels);
    detector = bandDetector;
    dynamicCachedDb = cachedDb;
    dynamicCachedGain = cachedGain;
}

#include "dsp/InputVoicing.h"

#include "dsp/ChannelPair.h"
#include "dsp/DspMath.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/TptBandPassPair.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

void InputVoicing::configureLine1() noexcept
{
    highPassHz = 80.0f;
    highPassOrder = 3;
    lowPassHz = 10000.0f;
    lowPassOrder = 2;
    hasLowShelf = true;
    lowShelfHz = 150.0f;
    lowShelfQ = 0.7071f;
    lowShelfDb = 3.0f;
    band2Hz = 350.0f;
    band2Q = 1.0f;
    band2Db = -7.0f;
    band3Hz = 1000.0f;
    band3Q = 1.0f;
    band3Db = -3.0f;
    hasBand4 = false;
    band4Hz = 0.0f;
    band4Q = 0.0f;
    band4Db = 0.0f;
    dynamicHz = 3121.0f;
    dynamicQ = 1.0f;
    dynamicStaticDb = -1.0f;
    dynamicMaxCutDb = 6.0f;
    outputDb = 2.0f;
}

void InputVoicing::configureLine2() noexcept
{
    highPassHz = 75.0f;
    highPassOrder = 4;
    lowPassHz = 12000.0f;
    lowPassOrder = 2;
    hasLowShelf = false;
    lowShelfHz = 0.0f;
    lowShelfQ = 0.0f;
    lowShelfDb = 0.0f;
    band2Hz = 120.0f;
    band2Q = 2.0f;
    band2Db = 6.0f;
    band3Hz = 300.0f;
    band3Q = 0.75f;
    band3Db = -12.0f;
    hasBand4 = true;
    band4Hz = 1000.0f;
    band4Q = 1.0f;
    band4Db = -9.0f;
    dynamicHz = 3121.0f;
    dynamicQ = 1.0f;
    dynamicStaticDb = -1.0f;
    dynamicMaxCutDb = 6.0f;
    outputDb = 6.0f;
}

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

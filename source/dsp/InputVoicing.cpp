#include "dsp/InputVoicing.h"

#include "dsp/DspMath.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/TptBandPassPair.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace veranto
{
namespace
{
// The dynamic band, the same in every voicing: a bell at 3121 Hz, Q 1, always cutting 1 dB,
// and up to 6 dB more from its detector.
constexpr float dynamicHz = 3121.0f;
constexpr float dynamicQ = 1.0f;
constexpr float dynamicStaticDb = -1.0f;
constexpr float dynamicMaxCutDb = 6.0f;

// What the detector hears: a band-pass at the dynamic band's frequency, resonance 1. How it
// follows: 10 ms attack, 200 ms release, ratio 3, mean square over 45 ms.
constexpr float detectResonance = 1.0f;
constexpr BandDetector::Ballistics detectorBallistics { 10.0f, 200.0f, 3.0f, 45.0f };

void setupPair (std::array<SvfEqBand, 2>& bands, double sampleRate, float hz, float q, SvfEqBand::Shape shape) noexcept
{
    for (auto& band : bands)
        band.setup (sampleRate, hz, q, shape);
}

// Whether two voicings run the same filters: the same orders and the same bands in use.
constexpr bool sameShape (const InputVoicing::Settings& a, const InputVoicing::Settings& b) noexcept
{
    return a.highPass.order == b.highPass.order && a.lowPass.order == b.lowPass.order && a.lowShelf.on == b.lowShelf.on
           && a.body.on == b.body.on && a.box.on == b.box.on && a.honk.on == b.honk.on;
}
} // namespace

void InputVoicing::prepare (const StageSpec& spec)
{
    const double rate = spec.sampleRate;
    highPass.design (rate, settings.highPass);
    lowPass.design (rate, settings.lowPass);

    const auto setupBand = [rate] (BandPair& bands, const Band& band, SvfEqBand::Shape shape) {
        if (band.on)
            setupPair (bands, rate, band.hz, band.q, shape);
    };
    setupBand (lowShelfBands, settings.lowShelf, SvfEqBand::Shape::lowShelf);
    setupBand (bodyBands, settings.body, SvfEqBand::Shape::bell);
    setupBand (boxBands, settings.box, SvfEqBand::Shape::bell);
    setupBand (honkBands, settings.honk, SvfEqBand::Shape::bell);
    setupPair (dynamicBands, rate, dynamicHz, dynamicQ, SvfEqBand::Shape::bell);

    for (auto& filter : detectFilters)
        filter.setup (rate, dynamicHz, detectResonance);

    outputGain = gainFromDb (settings.outputDb);

    detector.prepare (rate, detectorBallistics);
}

void InputVoicing::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
    for (auto* bands : { &lowShelfBands, &bodyBands, &boxBands, &honkBands, &dynamicBands })
        for (auto& band : *bands)
            band.clearMemories();
    for (auto& f : detectFilters)
        f.reset();
    detector.reset();
}

void InputVoicing::process (ChannelPair audio) noexcept
{
    if (audio.isEmpty())
        return;

    // Tests and order switches inside the per-sample loop cost as much as the filters.
    audio.dispatch ([&] (auto stereo) {
        constexpr bool both = decltype (stereo)::value;
        if (sameShape (settings, line1))
            run<Layout::line1, both> (audio);
        else if (sameShape (settings, line2))
            run<Layout::line2, both> (audio);
        else
            run<Layout::general, both> (audio);
    });
}

template <InputVoicing::Layout layout, bool stereo>
void InputVoicing::run (ChannelPair audio) noexcept
{
    // The filters in use: the shape's, known at compile time, or this voicing's own.
    constexpr bool fixedShape = layout != Layout::general;
    constexpr const Settings& shape = layout == Layout::line2 ? line2 : line1;
    const bool lowShelfOn = fixedShape ? shape.lowShelf.on : settings.lowShelf.on;
    const bool bodyOn = fixedShape ? shape.body.on : settings.body.on;
    const bool boxOn = fixedShape ? shape.box.on : settings.box.on;
    const bool honkOn = fixedShape ? shape.honk.on : settings.honk.on;

    const int channels = stereo ? 2 : 1;
    float* const x0 = audio.x0;
    float* const x1 = audio.x1;
    const int samples = audio.samples;

    // Both channels at once through band pairs; a mono run carries silence in channel 1's lane
    // and stores only channel 0's state back. All of it local: it cannot alias the audio.
    FilterSection::Run hp (highPass), lp (lowPass);
    SvfEqBandPair shelf (lowShelfBands), body (bodyBands), box (boxBands), honk (honkBands), dynamic (dynamicBands);
    TptBandPassPair detect (detectFilters);
    auto bandDetector = detector;
    const float shelfDb = settings.lowShelf.gainDb, bodyDb = settings.body.gainDb, boxDb = settings.box.gainDb,
                honkDb = settings.honk.gainDb;
    const Float2 makeup = Float2::broadcast (outputGain);
    float cachedDb = dynamicCachedDb;
    float cachedGain = dynamicCachedGain;
    const float channelCount = static_cast<float> (channels);

    const auto load = [&] (int j) { return Float2::loadFrame<stereo> (x0, x1, j); };
    const auto store = [&] (Float2 x, int j) { x.storeFrame<stereo> (x0, x1, j); };
    const auto bandLimit = [&] (Float2 x) {
        if constexpr (fixedShape)
            return lp.tickOrder<shape.lowPass.order> (hp.tickOrder<shape.highPass.order> (x));
        else
            return lp.tick (hp.tick (x));
    };

    // In pieces of the scratch buffer's length: band-limiting and the static EQ bands, with the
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
            if (bodyOn)
                x = body.tickBell (x, body.gainFor (bodyDb));
            if (boxOn)
                x = box.tickBell (x, box.gainFor (boxDb));
            if (honkOn)
                x = honk.tickBell (x, honk.gainFor (honkDb));
            store (x, j);

            const Float2 band = detect.tick (x);
            const float sum = stereo ? band.first() + band.second() : 0.0f + band.first();
            scratch[static_cast<size_t> (j - begin)] = sum / channelCount;
        }

        for (size_t k = 0; k < static_cast<size_t> (end - begin); ++k)
        {
            const float dB = bandDetector.process (scratch[k], dynamicMaxCutDb) + dynamicStaticDb;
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
        shelf.storeTo (lowShelfBands, channels);
    if (bodyOn)
        body.storeTo (bodyBands, channels);
    if (boxOn)
        box.storeTo (boxBands, channels);
    if (honkOn)
        honk.storeTo (honkBands, channels);
    dynamic.storeTo (dynamicBands, channels);
    detect.storeTo (detectFilters, channels);
    detector = bandDetector;
    dynamicCachedDb = cachedDb;
    dynamicCachedGain = cachedGain;
}
} // namespace veranto

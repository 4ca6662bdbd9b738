#include "dsp/InputVoicing.h"

#include "dsp/BiquadSectionPair.h"
#include "dsp/DspMath.h"
#include "dsp/SectionFactors.h"
#include "dsp/SkewedCascade.h"
#include "dsp/SvfSectionPair.h"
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
void InputVoicing::shape (ChannelPair audio, Listener<stereo>& listener) noexcept
{
    auto listen = listener;
    using Shape = SvfEqBand::Shape;
    float* const x0 = audio.x0;
    float* const x1 = audio.x1;
    const int channels = stereo ? 2 : 1;
    const auto load = [x0, x1] (int j) { return Float2::loadFrame<stereo> (x0, x1, j); };
    const auto store = [x0, x1] (Float2 x, int j) { x.storeFrame<stereo> (x0, x1, j); };

    // What each static band adds at its gain: the gains are fixed, so are the factors.
    const auto factor = [] (BandPair& bands, const Band& band) { return bands[0].factorFor (bands[0].gainFor (band.gainDb)); };

    // Local state, loaded once per chunk: it cannot alias the audio, so it stays in registers.
    // Two sections of a kind run side by side where the cascade has them in a row (see
    // SkewedCascade); the others one sample at a time.
    if constexpr (layout == Layout::line1)
    {
        // High-pass: a first-order section, then its biquad, with the low-pass biquad beside it;
        // the low shelf beside the box bell; the honk bell.
        FilterSection::SlotRun highPassFirst (highPass.slotA);
        BiquadSectionPair<> biquads (highPass.slotB, lowPass.slotB);
        SvfSectionPair<Shape::lowShelf, Shape::bell, SectionFactors::Constant> shelfAndBox (
            lowShelfBands, boxBands, SectionFactors::Constant::of (factor (lowShelfBands, settings.lowShelf), factor (boxBands, settings.box)));
        SvfEqBandPair honk (honkBands);
        const float honkGain = honk.gainFor (settings.honk.gainDb);

        auto first = SkewedCascade::sameSample ([&highPassFirst] (Float2 x, int) { return highPassFirst.firstOrder (x); });
        auto last = SkewedCascade::sameSample ([&honk, honkGain, &listen] (Float2 x, int j) {
            const Float2 y = honk.tickBell (x, honkGain);
            listen (y, j);
            return y;
        });
        SkewedCascade::run (audio.samples, load, store, first, biquads, shelfAndBox, last);

        highPassFirst.storeTo (highPass.slotA, channels);
        biquads.storeTo (highPass.slotB, lowPass.slotB, channels);
        shelfAndBox.storeTo (lowShelfBands, boxBands, channels);
        honk.storeTo (honkBands, channels);
    }
    else if constexpr (layout == Layout::line2)
    {
        // High-pass: its two biquads side by side; the low-pass biquad; the body bell beside the
        // box bell; the honk bell.
        BiquadSectionPair<> highPassBiquads (highPass.slotB, highPass.slotC);
        FilterSection::SlotRun lowPassBiquad (lowPass.slotB);
        SvfSectionPair<Shape::bell, Shape::bell, SectionFactors::Constant> bodyAndBox (
            bodyBands, boxBands, SectionFactors::Constant::of (factor (bodyBands, settings.body), factor (boxBands, settings.box)));
        SvfEqBandPair honk (honkBands);
        const float honkGain = honk.gainFor (settings.honk.gainDb);

        auto lowPassStage = SkewedCascade::sameSample ([&lowPassBiquad] (Float2 x, int) { return lowPassBiquad.biquad (x); });
        auto last = SkewedCascade::sameSample ([&honk, honkGain, &listen] (Float2 x, int j) {
            const Float2 y = honk.tickBell (x, honkGain);
            listen (y, j);
            return y;
        });
        SkewedCascade::run (audio.samples, load, store, highPassBiquads, lowPassStage, bodyAndBox, last);

        highPassBiquads.storeTo (highPass.slotB, highPass.slotC, channels);
        lowPassBiquad.storeTo (lowPass.slotB, channels);
        bodyAndBox.storeTo (bodyBands, boxBands, channels);
        honk.storeTo (honkBands, channels);
    }
    else
    {
        // Any other voicing: the filters in use chosen at run time, one sample at a time.
        FilterSection::Run hp (highPass), lp (lowPass);
        SvfEqBandPair shelf (lowShelfBands), body (bodyBands), box (boxBands), honk (honkBands);
        const float shelfGain = shelf.gainFor (settings.lowShelf.gainDb), bodyGain = body.gainFor (settings.body.gainDb),
                    boxGain = box.gainFor (settings.box.gainDb), honkGain = honk.gainFor (settings.honk.gainDb);
        for (int j = 0; j < audio.samples; ++j)
        {
            Float2 x = lp.tick (hp.tick (load (j)));
            if (settings.lowShelf.on)
                x = shelf.tickShelf (x, shelfGain);
            if (settings.body.on)
                x = body.tickBell (x, bodyGain);
            if (settings.box.on)
                x = box.tickBell (x, boxGain);
            if (settings.honk.on)
                x = honk.tickBell (x, honkGain);
            store (x, j);
            listen (x, j);
        }
        hp.storeTo (highPass, channels);
        lp.storeTo (lowPass, channels);
        if (settings.lowShelf.on)
            shelf.storeTo (lowShelfBands, channels);
        if (settings.body.on)
            body.storeTo (bodyBands, channels);
        if (settings.box.on)
            box.storeTo (boxBands, channels);
        if (settings.honk.on)
            honk.storeTo (honkBands, channels);
    }
    listener = listen;
}

template <InputVoicing::Layout layout, bool stereo>
void InputVoicing::run (ChannelPair audio) noexcept
{
    const int channels = stereo ? 2 : 1;
    float* const x0 = audio.x0;
    float* const x1 = audio.x1;
    const int samples = audio.samples;

    // In pieces of the scratch buffer's length: the static part of the voicing, with the
    // detection band-pass and the detector's level follower on the mean of the channels' shaped
    // samples in the same loop (their recurrences overlap the filters'); the detector's response,
    // which turns the levels into the dynamic band's gains (the library calls for its logarithm
    // and the gain would make a filter loop keep its state in memory); then the dynamic band and
    // the output gain. All of it local: it cannot alias the audio.
    SvfEqBandPair dynamic (dynamicBands);
    Listener<stereo> listener { TptBandPassPair (detectFilters), detector, scratch.data() };
    const Float2 makeup = Float2::broadcast (outputGain);
    float cachedDb = dynamicCachedDb;
    float cachedGain = dynamicCachedGain;
    const auto load = [x0, x1] (int j) { return Float2::loadFrame<stereo> (x0, x1, j); };

    for (int begin = 0; begin < samples; begin += scratchLength)
    {
        const int length = std::min (samples - begin, scratchLength);
        shape<layout, stereo> (audio.slice (begin, length), listener);

        listener.detector.respondToAll (scratch.data(), length, dynamicMaxCutDb);
        for (int k = 0; k < length; ++k)
        {
            const float dB = scratch[static_cast<size_t> (k)] + dynamicStaticDb;
            if (! exactlyEqual (dB, cachedDb))
            {
                cachedDb = dB;
                cachedGain = gainFromDbViaExp (dB);
            }
            scratch[static_cast<size_t> (k)] = cachedGain;
        }

        for (int k = 0; k < length; ++k)
        {
            const int j = begin + k;
            (dynamic.tickBell (load (j), scratch[static_cast<size_t> (k)]) * makeup).template storeFrame<stereo> (x0, x1, j);
        }
    }

    // The framework's filters snap their memories to zero at the end of every block.
    highPass.snapMemories (channels);
    lowPass.snapMemories (channels);

    dynamic.storeTo (dynamicBands, channels);
    listener.detect.storeTo (detectFilters, channels);
    detector = listener.detector;
    dynamicCachedDb = cachedDb;
    dynamicCachedGain = cachedGain;
}
} // namespace veranto

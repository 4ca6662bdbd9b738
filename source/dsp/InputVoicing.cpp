#include "dsp/InputVoicing.h"

#include "dsp/BiquadSectionPair.h"
#include "dsp/DspMath.h"
#include "dsp/Float4.h"
#include "dsp/SectionFactors.h"
#include "dsp/SkewedCascade.h"
#include "dsp/SvfEqBandPair.h"
#include "dsp/SvfSectionPair.h"
#include "dsp/TptBandPassPair.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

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

// The dynamic band on both channels (lanes 0 and 1) beside the detection band-pass on both
// (lanes 2 and 3), each on samples of its own: one operation serves both filters, lane by lane
// the arithmetic of SvfEqBandPair::tickBell and TptBandPassPair::tick (the same filter core).
struct DynamicBeside
{
    Float4 g, kg, d, s1, s2;
    float k; // the dynamic band's damping

    DynamicBeside (const std::array<SvfEqBand, 2>& bands, const std::array<TptBandPass, 2>& filters) noexcept
        : g (Float4::of (bands[0].g, bands[0].g, filters[0].g, filters[0].g))
        , kg (Float4::of (bands[0].kPlusG, bands[0].kPlusG, filters[0].g + filters[0].r2, filters[0].g + filters[0].r2))
        , d (Float4::of (bands[0].d, bands[0].d, filters[0].h, filters[0].h))
        , s1 (Float4::of (bands[0].s1, bands[1].s1, filters[0].s1, filters[1].s1))
        , s2 (Float4::of (bands[0].s2, bands[1].s2, filters[0].s2, filters[1].s2))
        , k (bands[0].k)
    {
    }

    // The dynamic band on x at linear gain G, and the band-pass on detectIn: their outputs.
    std::pair<Float2, Float2> tick (Float2 x, float gain, Float2 detectIn) noexcept
    {
        Float4 bp, lp;
        SvfEqBand::step (Float4::fromHalves (x, detectIn), s1, s2, g, kg, d, bp, lp);
        return { x + Float2::broadcast ((gain - 1.0f) * k) * bp.low(), bp.high() };
    }

    // The dynamic band alone: the band-pass's memories stay.
    Float2 dynamic (Float2 x, float gain) noexcept
    {
        const Float4 held1 = s1, held2 = s2;
        const Float2 y = tick (x, gain, x).first;
        s1 = Float4::lowAndHigh (s1, held1);
        s2 = Float4::lowAndHigh (s2, held2);
        return y;
    }

    // The band-pass alone: the dynamic band's memories stay.
    Float2 detect (Float2 x) noexcept
    {
        const Float4 held1 = s1, held2 = s2;
        const Float2 band = tick (x, 1.0f, x).second;
        s1 = Float4::lowAndHigh (held1, s1);
        s2 = Float4::lowAndHigh (held2, s2);
        return band;
    }

    // Channel 1's memories are left alone after a mono run.
    void storeTo (std::array<SvfEqBand, 2>& bands, std::array<TptBandPass, 2>& filters, int channels) const noexcept
    {
        const Float2 bandS1 = s1.low(), bandS2 = s2.low(), filterS1 = s1.high(), filterS2 = s2.high();
        bands[0].s1 = bandS1.first();
        bands[0].s2 = bandS2.first();
        filters[0].s1 = filterS1.first();
        filters[0].s2 = filterS2.first();
        if (channels > 1)
        {
            bands[1].s1 = bandS1.second();
            bands[1].s2 = bandS2.second();
            filters[1].s1 = filterS1.second();
            filters[1].s2 = filterS2.second();
        }
    }
};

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

    const auto setupBand = [rate] (BandPair& bands, const Band& band, SvfEqBand::Shape shape)
    {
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
            band.reset();
    for (auto& f : detectFilters)
        f.reset();
    detector.reset();
}

void InputVoicing::process (ChannelPair audio) noexcept
{
    if (audio.isEmpty())
        return;

    // Tests and order switches inside the per-sample loop cost as much as the filters.
    audio.dispatch (
        [&] (auto stereo)
        {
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
void InputVoicing::shape (ChannelPair audio) noexcept
{
    using Shape = SvfEqBand::Shape;
    float* const x0 = audio.x0;
    float* const x1 = audio.x1;
    const int channels = stereo ? 2 : 1;
    const auto load = [x0, x1] (int j) { return Float2::loadFrame<stereo> (x0, x1, j); };
    const auto store = [x0, x1] (Float2 x, int j) { x.storeFrame<stereo> (x0, x1, j); };

    // What each static band adds at its gain: the gains are fixed, so are the factors.
    const auto factor = [] (BandPair& bands, const Band& band)
    { return bands[0].factorFor (bands[0].gainFor (band.gainDb)); };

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
            lowShelfBands, boxBands,
            SectionFactors::Constant::of (factor (lowShelfBands, settings.lowShelf), factor (boxBands, settings.box)));
        SvfEqBandPair honk (honkBands);
        const float honkGain = honk.gainFor (settings.honk.gainDb);

        auto first =
            SkewedCascade::sameSample ([&highPassFirst] (Float2 x, int) { return highPassFirst.firstOrder (x); });
        auto last =
            SkewedCascade::sameSample ([&honk, honkGain] (Float2 x, int) { return honk.tickBell (x, honkGain); });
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
            bodyBands, boxBands,
            SectionFactors::Constant::of (factor (bodyBands, settings.body), factor (boxBands, settings.box)));
        SvfEqBandPair honk (honkBands);
        const float honkGain = honk.gainFor (settings.honk.gainDb);

        auto lowPassStage =
            SkewedCascade::sameSample ([&lowPassBiquad] (Float2 x, int) { return lowPassBiquad.biquad (x); });
        auto last =
            SkewedCascade::sameSample ([&honk, honkGain] (Float2 x, int) { return honk.tickBell (x, honkGain); });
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
        const float shelfGain = shelf.gainFor (settings.lowShelf.gainDb),
                    bodyGain = body.gainFor (settings.body.gainDb), boxGain = box.gainFor (settings.box.gainDb),
                    honkGain = honk.gainFor (settings.honk.gainDb);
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
        }
        hp.finish (highPass, channels);
        lp.finish (lowPass, channels);
        if (settings.lowShelf.on)
            shelf.storeTo (lowShelfBands, channels);
        if (settings.body.on)
            body.storeTo (bodyBands, channels);
        if (settings.box.on)
            box.storeTo (boxBands, channels);
        if (settings.honk.on)
            honk.storeTo (honkBands, channels);
        return;
    }

    // The framework's filters snap their memories to zero at the end of every block.
    highPass.snapToZero (channels);
    lowPass.snapToZero (channels);
}

template <InputVoicing::Layout layout, bool stereo>
void InputVoicing::run (ChannelPair audio) noexcept
{
    shape<layout, stereo> (audio);

    // Then the detection and the dynamic band, in pieces: the detection band-pass with the
    // detector's level follower on one piece; the detector's response, which turns the levels
    // into the dynamic band's gains (the library calls for its logarithm and the gain would make
    // a filter loop keep its state in memory); then the dynamic band and the output gain on that
    // piece, beside the detection of the next one in the other two lanes, so that the two
    // filters' recurrences overlap. All of it local: it cannot alias the audio.
    float* const x0 = audio.x0;
    float* const x1 = audio.x1;
    const int samples = audio.samples;
    const auto load = [x0, x1] (int j) { return Float2::loadFrame<stereo> (x0, x1, j); };
    constexpr float channelCount = stereo ? 2.0f : 1.0f;

    DynamicBeside filters (dynamicBands, detectFilters);
    auto bandDetector = detector;
    const Float2 makeup = Float2::broadcast (outputGain);
    const auto level = [&] (Float2 band)
    {
        const float sum = stereo ? band.first() + band.second() : 0.0f + band.first();
        return bandDetector.follow (sum / channelCount);
    };
    const auto dynamicOut = [&] (Float2 y, int j) { (y * makeup).template storeFrame<stereo> (x0, x1, j); };

    // The dynamic band's gains from channel 0's gain cache: recomputed only when the dB value
    // changes, and shared by both channels.
    const auto respond = [&] (float* levels, int length)
    {
        bandDetector.respondToAll (levels, length, dynamicMaxCutDb);
        for (int k = 0; k < length; ++k)
            levels[k] = dynamicBands[0].gainFor (levels[k] + dynamicStaticDb);
    };

    // Two buffers, each a piece long: the gains of the piece whose dynamic band is due, and the
    // levels of the piece being detected.
    float* gains = scratch.data();
    float* levels = scratch.data() + piece;
    int due = 0, dueLength = 0; // the piece whose dynamic band is due

    // A short chunk in two pieces, so that even then half of it runs side by side.
    const int pieceLength = std::clamp ((samples + 1) / 2, 1, piece);
    for (int begin = 0; begin < samples; begin += pieceLength)
    {
        const int length = std::min (pieceLength, samples - begin);
        int k = 0;
        for (; k < std::min (length, dueLength); ++k)
        {
            const auto [dynamicY, band] = filters.tick (load (due + k), gains[k], load (begin + k));
            dynamicOut (dynamicY, due + k);
            levels[k] = level (band);
        }
        for (; k < length; ++k)
            levels[k] = level (filters.detect (load (begin + k)));
        for (; k < dueLength; ++k)
            dynamicOut (filters.dynamic (load (due + k), gains[k]), due + k);

        respond (levels, length);
        std::swap (gains, levels);
        due = begin;
        dueLength = length;
    }
    for (int k = 0; k < dueLength; ++k)
        dynamicOut (filters.dynamic (load (due + k), gains[k]), due + k);

    const int channels = stereo ? 2 : 1;
    filters.storeTo (dynamicBands, detectFilters, channels);
    detector = bandDetector;
}
} // namespace veranto

#include "processor/VerantoAudioProcessor.h"

#include <cmath>

// CUERPO, MADERA, FOCO and BRILLO: the four tone controls and their companion cuts.

namespace
{
// Bell widths as 1/Q.
constexpr float kQ092 = 1.0869565f;  // Q 0.92
constexpr float kQ141 = 0.7092199f;  // Q 1.41
constexpr float kQ044 = 2.2727273f;  // Q 0.44

constexpr float cuerpoHz = 120.0f;
constexpr float maderaHz = 400.0f;
constexpr float maderaLowCompHz = 150.0f;
constexpr float maderaMidCompHz = 990.0f;
constexpr float maderaDetectResonance = 1.5f;
constexpr float focoHz = 4000.0f;
constexpr float focoCompHz = 8800.0f;
constexpr float brilloShelfNominalHz = 9000.0f;
constexpr float brilloCompHz = 6600.0f;

constexpr float idleDb = 0.001f;
constexpr float maderaCompDbPerBoostDb = -3.5f / 12.0f; // -3.5 dB at +12

bool isIdle (float value, float previous) noexcept
{
    return std::abs (value) < idleDb && std::abs (previous) < idleDb;
}

// Sample j of a chunk of n moves from previous towards value, reaching it on the last sample.
float interpolate (float previous, float value, int j, int n) noexcept
{
    return previous + static_cast<float> (j + 1) * (value - previous) / static_cast<float> (n);
}

void clearBands (std::array<SvfEqBand, 2>& bands) noexcept
{
    for (auto& b : bands)
        b.clearMemories();
}

float dbToGain (float dB) noexcept { return std::exp (dB * 0.115129255f); }
} // namespace

void VerantoAudioProcessor::prepareToneStages (double fs)
{
    for (auto& b : cuerpoBands)
        b.setupWithK (fs, cuerpoHz, kQ092, SvfEqBand::bell);

    maderaPrepared = false;
    for (size_t c = 0; c < 2; ++c)
    {
        maderaBands[c].setupWithK (fs, maderaHz, kQ092, SvfEqBand::bell);
        maderaLowCompBands[c].setupWithK (fs, maderaLowCompHz, kQ092, SvfEqBand::bell);
        maderaMidCompBands[c].setupWithK (fs, maderaMidCompHz, kQ092, SvfEqBand::bell);

        auto& filter = maderaDetectFilters[c];
        filter.prepare ({ fs, static_cast<juce::uint32> (juce::jmax (1, maxBlockSize)), 1 });
        filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        filter.setCutoffFrequency (maderaHz);
        filter.setResonance (maderaDetectResonance);
        filter.reset();
    }
    maderaDetector.prepare (fs, 30.0f, 300.0f, 3.0f, 11.3f);
    maderaPrepared = true;

    for (size_t c = 0; c < 2; ++c)
    {
        focoBands[c].setupWithK (fs, focoHz, kQ141, SvfEqBand::bell);
        focoCompBands[c].setupWithK (fs, focoCompHz, kQ044, SvfEqBand::bell);
    }

    brilloShelfSampleRate = fs;
    brilloShelfFreq = juce::jmin (0.45f * static_cast<float> (fs), brilloShelfNominalHz);
    brilloShelfQ = 0.5f;
    brilloZ1 = {};
    brilloZ2 = {};
    const float brilloRaw = brilloParam->load (std::memory_order_relaxed);
    computeBrilloCoefficients (std::isfinite (brilloRaw) ? brilloRaw : 0.0f, brilloCoeffs);

    for (auto& b : brilloCompBands)
        b.setupWithK (fs, brilloCompHz, kQ092, SvfEqBand::bell);
}

void VerantoAudioProcessor::resetToneStages()
{
    clearBands (cuerpoBands);
    clearBands (maderaBands);
    clearBands (maderaLowCompBands);
    clearBands (maderaMidCompBands);
    for (auto& f : maderaDetectFilters)
        f.reset();
    maderaDetector.reset();
    clearBands (focoBands);
    clearBands (focoCompBands);
    brilloZ1 = {};
    brilloZ2 = {};
    clearBands (brilloCompBands);
}

void VerantoAudioProcessor::computeBrilloCoefficients (float brilloDb, std::array<float, 5>& coefficients) const
{
    const float gainFactor = brilloDb > -100.0f && std::isfinite (brilloDb) ? std::pow (10.0f, 0.05f * brilloDb) : 0.0f;
    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (brilloShelfSampleRate, brilloShelfFreq,
                                                                           brilloShelfQ, gainFactor);
    const float inverseA0 = 1.0f / c[3];
    coefficients = { c[0] * inverseA0, c[1] * inverseA0, c[2] * inverseA0, c[4] * inverseA0, c[5] * inverseA0 };
}

void VerantoAudioProcessor::processCuerpo (juce::AudioBuffer<float>& buffer, float cuerpoDb)
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();
    const float previous = lastCuerpoDb;

    if (isIdle (cuerpoDb, previous))
    {
        if (cuerpoActive)
        {
            clearBands (cuerpoBands);
            cuerpoActive = false;
        }
    }
    else if (n > 0 && channels > 0)
    {
        cuerpoActive = true;
        // Channels side by side in the inner loop: two independent filter chains overlap.
        float* x[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };
        const bool ramping = previous != cuerpoDb;
        for (int j = 0; j < n; ++j)
        {
            const float dB = ramping ? interpolate (previous, cuerpoDb, j, n) : cuerpoDb;
            for (int c = 0; c < channels; ++c)
            {
                auto& band = cuerpoBands[static_cast<size_t> (c)];
                x[c][j] = band.tick (x[c][j], band.gainFor (dB));
            }
        }
    }

    lastCuerpoDb = cuerpoDb;
}

void VerantoAudioProcessor::processMadera (juce::AudioBuffer<float>& buffer, float maderaDb)
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();
    if (! maderaPrepared || channels <= 0 || n <= 0)
        return;

    const float previous = lastMaderaDb;

    if (isIdle (maderaDb, previous))
    {
        if (maderaActive)
        {
            clearBands (maderaBands);
            clearBands (maderaLowCompBands);
            clearBands (maderaMidCompBands);
            for (auto& f : maderaDetectFilters)
                f.reset();
            maderaActive = false;
        }
        lastMaderaDb = maderaDb;
        return;
    }

    maderaActive = true;

    // Gains are recomputed only when their dB value changes from the previous sample's.
    float cachedBoostDb = SvfEqBand::noCachedGainDb, boostGain = 1.0f;
    float cachedCompDb = SvfEqBand::noCachedGainDb, compGain = 1.0f;

    float* x0 = buffer.getWritePointer (0);
    float* x1 = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int j = 0; j < n; ++j)
    {
        const float t = interpolate (previous, maderaDb, j, n);
        const float u = t > 0.0f ? t * maderaCompDbPerBoostDb : 0.0f;

        // The detector listens to the 400 Hz band of the mono sum, also while cutting.
        const float e0 = maderaDetectFilters[0].processSample (0, x0[j]);
        const float e1 = x1 != nullptr ? maderaDetectFilters[1].processSample (0, x1[j]) : e0;
        const float held = t > 0.0f ? maderaDetector.process ((e0 + e1) * 0.5f, t) : 0.0f;

        const float boostDb = t + held;
        if (boostDb != cachedBoostDb)
        {
            cachedBoostDb = boostDb;
            boostGain = dbToGain (boostDb);
        }
        if (u != cachedCompDb)
        {
            cachedCompDb = u;
            compGain = dbToGain (u);
        }

        for (int c = 0; c < channels; ++c)
        {
            const auto ci = static_cast<size_t> (c);
            float* x = c == 0 ? x0 : x1;
            const float y1 = maderaBands[ci].tick (x[j], boostGain);
            const float y2 = maderaLowCompBands[ci].tick (y1, compGain);
            x[j] = maderaMidCompBands[ci].tick (y2, compGain);
        }
    }

    lastMaderaDb = maderaDb;
}

void VerantoAudioProcessor::processFocoBrillo (juce::AudioBuffer<float>& buffer, float focoDb, float focoCompDb,
                                               float brilloDb, float brilloCompDb)
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();

    // The shelf design (a pow and a sin/cos pair) is only redone when BRILLO moves: brilloCoeffs
    // always hold the design for lastBrilloDb.
    std::array<float, 5> newCoeffs = brilloCoeffs;
    if (brilloDb != lastBrilloDb)
        computeBrilloCoefficients (brilloDb, newCoeffs);

    const bool focoIdle = isIdle (focoDb, lastFocoDb);
    const bool brilloIdle = isIdle (brilloDb, lastBrilloDb);

    if (focoIdle && focoActive)
    {
        clearBands (focoBands);
        clearBands (focoCompBands);
        focoActive = false;
    }
    if (brilloIdle && brilloActive)
    {
        brilloZ1 = {};
        brilloZ2 = {};
        clearBands (brilloCompBands);
        brilloActive = false;
    }
    if (! focoIdle)
        focoActive = true;
    if (! brilloIdle)
        brilloActive = true;

    if ((! focoIdle || ! brilloIdle) && n > 0 && channels > 0)
    {
        const auto& old = brilloCoeffs;
        const bool coefficientsMove = old != newCoeffs;
        std::array<float, 5> step {};
        for (size_t i = 0; i < 5; ++i)
            step[i] = (newCoeffs[i] - old[i]) / static_cast<float> (n);

        // A value that does not move needs no interpolation (it would give the same number).
        const bool focoRamps = lastFocoDb != focoDb || lastFocoCompDb != focoCompDb;
        const bool brilloCompRamps = lastBrilloCompDb != brilloCompDb;

        float* samples[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };

        // Channels side by side in the inner loop: two independent filter chains overlap.
        for (int j = 0; j < n; ++j)
        {
            const float dF = focoRamps ? interpolate (lastFocoDb, focoDb, j, n) : focoDb;
            const float dFc = focoRamps ? interpolate (lastFocoCompDb, focoCompDb, j, n) : focoCompDb;
            const float dBc = brilloCompRamps ? interpolate (lastBrilloCompDb, brilloCompDb, j, n) : brilloCompDb;

            // The shelf's coefficients ramp from last chunk's towards this chunk's: sample j
            // uses old + j * (new - old) / n.
            const float jf = static_cast<float> (j);
            const float b0 = coefficientsMove ? old[0] + jf * step[0] : old[0];
            const float b1 = coefficientsMove ? old[1] + jf * step[1] : old[1];
            const float b2 = coefficientsMove ? old[2] + jf * step[2] : old[2];
            const float a1 = coefficientsMove ? old[3] + jf * step[3] : old[3];
            const float a2 = coefficientsMove ? old[4] + jf * step[4] : old[4];

            for (int c = 0; c < channels; ++c)
            {
                const auto ci = static_cast<size_t> (c);
                float x = samples[c][j];

                if (! focoIdle)
                {
                    x = focoBands[ci].tick (x, focoBands[ci].gainFor (dF));
                    x = focoCompBands[ci].tick (x, focoCompBands[ci].gainFor (dFc));
                }

                if (! brilloIdle)
                {
                    const float y = b0 * x + brilloZ1[ci];
                    brilloZ1[ci] = b1 * x - a1 * y + brilloZ2[ci];
                    brilloZ2[ci] = b2 * x - a2 * y;
                    x = brilloCompBands[ci].tick (y, brilloCompBands[ci].gainFor (dBc));
                }

                samples[c][j] = x;
            }
        }
    }

    brilloCoeffs = newCoeffs;
    lastFocoDb = focoDb;
    lastFocoCompDb = focoCompDb;
    lastBrilloCompDb = brilloCompDb;
    lastBrilloDb = brilloDb;
}

#include "processor/VerantoAudioProcessor.h"

#include "dsp/FastTanh.h"

#include <cmath>
#include <limits>

// The chain's preparation, reset and per-chunk processing.

namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr double parameterRampSeconds = 0.02;
constexpr double bypassRampSeconds = 0.015;
constexpr double runawayRms = 10000.0; // far beyond anything the chain can produce from finite input

// Any d <= -100 dB is silence.
float gainFromDb (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f;
}

// Parameter values arrive from hosts and saved states; a non-finite one must not poison the chain.
float readRaw (const std::atomic<float>* p) noexcept
{
    const float v = p->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : 0.0f;
}

// Round to nearest with ties to even, then clamp to the choices.
int choiceIndex (float raw, int maxIndex) noexcept
{
    return juce::jlimit (0, maxIndex, static_cast<int> (std::nearbyint (raw)));
}

float focoCompensationDb (float focoDb) noexcept { return focoDb > 0.0f ? (focoDb / 12.0f) * -3.0f : 0.0f; }
float brilloCompensationDb (float brilloDb) noexcept { return brilloDb > 0.0f ? (brilloDb / 15.0f) * -3.0f : 0.0f; }

struct FilterDesign
{
    float cutoffHz;
    int order;
};
constexpr FilterDesign hpfDesigns[] = { { 125.0f, 1 }, { 80.0f, 3 }, { 50.0f, 3 } };
constexpr FilterDesign lpfDesigns[] = { { 8000.0f, 2 }, { 12000.0f, 3 }, { 16000.0f, 3 } };

template <typename Buffer>
void resizeAndClear (Buffer& buffer, int channels, int samples)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
    buffer.clear();
}
} // namespace

void VerantoAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // 1. Rate and block size
    currentSampleRate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    maxBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    const double fs = currentSampleRate;
    const int channels = juce::jlimit (1, 2, getTotalNumInputChannels());

    // 2. Meters
    inputMeter.prepare (fs);
    outputMeter.prepare (fs);

    // 3. Parameter smoothers
    const std::pair<Smoother*, std::atomic<float>*> smoothers[] = {
        { &inGainSmoother, inGainParam }, { &outGainSmoother, outGainParam }, { &cuerpoSmoother, cuerpoParam },
        { &maderaSmoother, maderaParam }, { &focoSmoother, focoParam },       { &brilloSmoother, brilloParam },
    };
    for (auto [smoother, param] : smoothers)
    {
        smoother->reset (fs, parameterRampSeconds);
        smoother->setCurrentAndTargetValue (readRaw (param));
    }

    // 4. Saturation: 4x (two 2x stages), fractional latency
    saturationOversampler = std::make_unique<Oversampler> (static_cast<size_t> (channels), size_t { 2 },
                                                           Oversampler::filterHalfBandPolyphaseIIR, true, false);
    saturationOversampler->initProcessing (static_cast<size_t> (maxBlockSize));
    for (auto& blocker : dcBlockers)
        blocker.prepare (fs);

    // 5. Input voicings, then the filter banks
    voicingLine1.prepare (fs);
    voicingLine2.prepare (fs);
    for (size_t i = 0; i < 3; ++i)
    {
        hpfSections[i].design (fs, FilterSection::highPass, hpfDesigns[i].cutoffHz, hpfDesigns[i].order);
        lpfSections[i].design (fs, FilterSection::lowPass, lpfDesigns[i].cutoffHz, lpfDesigns[i].order);
    }

    // 6. Tone stages and gain memories
    prepareToneStages (fs);
    lastInGain = gainFromDb (readRaw (inGainParam));
    lastOutGain = gainFromDb (readRaw (outGainParam));

    // 7. Compressor at 2x
    compressor.prepare (fs, channels, maxBlockSize);

    // 8. Latency: both oversamplers' fractional latencies, summed, rounded half to even
    const float fractionalLatency = saturationOversampler->getLatencyInSamples() + compressor.getLatencyInSamples();
    latencySamples = static_cast<int> (std::nearbyint (fractionalLatency));
    if (latencySamples != getLatencySamples())
        setLatencySamples (latencySamples);

    // 9. Buffers, sized once here so that processing never allocates
    resizeAndClear (dryDelayLine, channels, latencySamples + 1);
    resizeAndClear (dryBuffer, channels, maxBlockSize);
    resizeAndClear (switchScratch, channels, maxBlockSize);
    bypassRamp.assign (static_cast<size_t> (maxBlockSize), 0.0f);
    dryDelayWritePos = 0;

    // 10. Bypass crossfade
    bypassSmoother.reset (fs, bypassRampSeconds);
    bypassSmoother.setCurrentAndTargetValue (readRaw (bypassParam) > 0.5f ? 1.0f : 0.0f);
    needsResetAfterBypass = false;
    snapBypassAtNextChunk = true;

    // 11. Choice crossfaders
    inputSourceSwitch.prepare (fs);
    hpfSwitch.prepare (fs);
    lpfSwitch.prepare (fs);

    // 12., 13.
    snapSmoothersToParameters();
    preparedChannels = channels;
}

void VerantoAudioProcessor::releaseResources()
{
    if (saturationOversampler != nullptr)
        saturationOversampler->reset();
}

void VerantoAudioProcessor::reset()
{
    resetDspState();
    snapSmoothersToParameters();
    gainReductionDb.store (0.0f, std::memory_order_relaxed);

    if (dryDelayLine.getNumChannels() > 0 && dryDelayLine.getNumSamples() > 0)
    {
        dryDelayLine.clear();
        dryDelayWritePos = 0;
    }
    snapBypassAtNextChunk = true;
}

void VerantoAudioProcessor::resetDspState()
{
    voicingLine1.reset();
    voicingLine2.reset();
    for (auto& section : hpfSections)
        section.reset();
    for (auto& section : lpfSections)
        section.reset();

    if (saturationOversampler != nullptr)
        saturationOversampler->reset();
    for (auto& blocker : dcBlockers)
        blocker.reset();

    resetToneStages();
    compressor.reset();

    cuerpoActive = focoActive = brilloActive = maderaActive = true;
}

void VerantoAudioProcessor::snapSmoothersToParameters()
{
    const float inDb = readRaw (inGainParam);
    const float outDb = readRaw (outGainParam);
    const float cuerpoDb = readRaw (cuerpoParam);
    const float maderaDb = readRaw (maderaParam);
    const float focoDb = readRaw (focoParam);
    const float brilloDb = readRaw (brilloParam);

    inGainSmoother.setCurrentAndTargetValue (inDb);
    outGainSmoother.setCurrentAndTargetValue (outDb);
    cuerpoSmoother.setCurrentAndTargetValue (cuerpoDb);
    maderaSmoother.setCurrentAndTargetValue (maderaDb);
    focoSmoother.setCurrentAndTargetValue (focoDb);
    brilloSmoother.setCurrentAndTargetValue (brilloDb);

    lastInGain = gainFromDb (inDb);
    lastOutGain = gainFromDb (outDb);

    computeBrilloCoefficients (brilloDb, brilloCoeffs);
    lastBrilloDb = brilloDb;
    lastCuerpoDb = cuerpoDb;
    lastMaderaDb = maderaDb;
    lastFocoDb = focoDb;
    lastFocoCompDb = focoCompensationDb (focoDb);
    lastBrilloCompDb = brilloCompensationDb (brilloDb);

    inputSourceSwitch.snap (choiceIndex (readRaw (inputSourceParam), 2));
    hpfSwitch.snap (choiceIndex (readRaw (hpfStateParam), 2));
    lpfSwitch.snap (choiceIndex (readRaw (lpfStateParam), 2));
}

void VerantoAudioProcessor::pushDryDelay (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    const int lineLength = dryDelayLine.getNumSamples();
    const int start = dryDelayWritePos;

    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = buffer.getReadPointer (c);
        float* line = dryDelayLine.getWritePointer (c);
        float* dry = dryBuffer.getWritePointer (c);
        int w = start;

        for (int j = 0; j < numSamples; ++j)
        {
            line[w] = in[j];
            int r = w - latencySamples;
            if (r < 0)
                r += lineLength;
            dry[j] = line[r];
            if (++w == lineLength) // cheaper than a modulo per sample
                w = 0;
        }
    }

    dryDelayWritePos = (start + numSamples) % lineLength;
}

void VerantoAudioProcessor::applyGainRamp (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                           float& lastGain, float newGain) const noexcept
{
    if (! buffer.hasBeenCleared())
    {
        const float step = (newGain - lastGain) / static_cast<float> (numSamples);
        for (int c = 0; c < numChannels; ++c)
        {
            float* x = buffer.getWritePointer (c);
            for (int j = 0; j < numSamples; ++j)
                x[j] *= lastGain + static_cast<float> (j) * step;
        }
    }
    lastGain = newGain;
}

void VerantoAudioProcessor::processInputSource (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                                                int choice)
{
    inputSourceSwitch.process (
        buffer, numChannels, numSamples, switchScratch, choice,
        [this] (int k)
        {
            if (k == 1)
                voicingLine1.reset();
            else if (k == 2)
                voicingLine2.reset();
        },
        [this] (int k, juce::AudioBuffer<float>& b, int ch, int n)
        {
            if (k == 1)
                voicingLine1.process (b, ch, n);
            else if (k == 2)
                voicingLine2.process (b, ch, n);
        });
}

void VerantoAudioProcessor::processSaturation (juce::AudioBuffer<float>& buffer)
{
    const int channels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const int numSamples = buffer.getNumSamples();
    if (saturationOversampler == nullptr || channels <= 0 || numSamples <= 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (channels),
                                        static_cast<size_t> (numSamples));
    auto up = saturationOversampler->processSamplesUp (block);
    const size_t upSamples = up.getNumSamples();

    for (int c = 0; c < channels; ++c)
    {
        float* x = up.getChannelPointer (static_cast<size_t> (c));
        for (size_t i = 0; i < upSamples; ++i)
            x[i] = saturationCurve (x[i]);
    }

    saturationOversampler->processSamplesDown (block);

    if (channels > 1)
        DcBlocker::processPair (dcBlockers[0], dcBlockers[1], buffer.getWritePointer (0), buffer.getWritePointer (1),
                                numSamples);
    else
        dcBlockers[0].process (buffer.getWritePointer (0), numSamples);
}

void VerantoAudioProcessor::runCompressor (juce::AudioBuffer<float>& buffer, float amount)
{
    if (compressor.process (buffer, amount))
        gainReductionDb.store (compressor.getGainReductionDb(), std::memory_order_relaxed);
}

bool VerantoAudioProcessor::muteIfRunaway (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = buffer.getReadPointer (c);
        double sumSquares = 0.0;
        for (int j = 0; j < numSamples; ++j)
            sumSquares += static_cast<double> (x[j]) * static_cast<double> (x[j]);
        const double rms = std::sqrt (sumSquares / numSamples);

        if (! std::isfinite (rms) || rms > runawayRms)
        {
            if (! buffer.hasBeenCleared())
                buffer.clear();
            resetDspState();
            snapSmoothersToParameters();
            // A non-finite input sample also sits in the dry delay; it must not come back
            // through the bypass path a few samples later.
            dryDelayLine.clear();
            return true;
        }
    }
    return false;
}

void VerantoAudioProcessor::processChain (juce::AudioBuffer<float>& buffer)
{
    // 1. Nothing to do, or more channels than the chain has state for: pass untouched.
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0 || numChannels > preparedChannels)
        return;

    // 2.
    const bool bypassOn = readRaw (bypassParam) > 0.5f || hostBypassEngaged;

    // 3. Capacity check: only fails if a chunk is longer than prepared.
    const bool capacityOk = dryDelayLine.getNumChannels() >= numChannels && dryBuffer.getNumChannels() >= numChannels
                            && dryBuffer.getNumSamples() >= numSamples
                            && static_cast<int> (bypassRamp.size()) >= numSamples;
    bool crossfadeEnabled = false;

    if (! capacityOk)
    {
        if (bypassOn)
        {
            muteIfRunaway (buffer, numChannels, numSamples);
            inputMeter.process (buffer);
            outputMeter.process (buffer);
            return;
        }
    }
    else
    {
        // 4. Dry path, delayed like the wet one
        pushDryDelay (buffer, numChannels, numSamples);

        // 5. Bypass
        if (snapBypassAtNextChunk)
        {
            bypassSmoother.setCurrentAndTargetValue (bypassOn ? 1.0f : 0.0f);
            snapBypassAtNextChunk = false;
        }
        bypassSmoother.setTargetValue (bypassOn ? 1.0f : 0.0f);
        if (bypassOn && ! bypassSmoother.isSmoothing())
        {
            // A plain copy: flush-to-zero only acts on arithmetic, so the host's own denormals
            // are flushed here rather than handed back.
            for (int c = 0; c < numChannels; ++c)
            {
                const float* dry = dryBuffer.getReadPointer (c);
                float* out = buffer.getWritePointer (c);
                for (int j = 0; j < numSamples; ++j)
                    out[j] = std::abs (dry[j]) < std::numeric_limits<float>::min() ? 0.0f : dry[j];
            }
            // Bypassed or not, nothing non-finite reaches the host.
            muteIfRunaway (buffer, numChannels, numSamples);
            if (hostBypassEngaged)
            {
                // Out of the host's signal path: the panel's meters go dark rather than freeze.
                inputMeter.reset();
                outputMeter.reset();
            }
            else
            {
                inputMeter.process (buffer);
                outputMeter.process (buffer);
            }
            gainReductionDb.store (0.0f, std::memory_order_relaxed);
            needsResetAfterBypass = true;
            return;
        }

        if (needsResetAfterBypass)
        {
            resetDspState();
            snapSmoothersToParameters();
            needsResetAfterBypass = false;
        }
        crossfadeEnabled = true;
    }

    // 6. Smoothers advance once per chunk; stages interpolate inside it.
    inGainSmoother.setTargetValue (readRaw (inGainParam));
    cuerpoSmoother.setTargetValue (readRaw (cuerpoParam));
    focoSmoother.setTargetValue (readRaw (focoParam));
    brilloSmoother.setTargetValue (readRaw (brilloParam));
    maderaSmoother.setTargetValue (readRaw (maderaParam));
    outGainSmoother.setTargetValue (readRaw (outGainParam));
    const float inDb = inGainSmoother.skip (numSamples);
    const float cuerpoDb = cuerpoSmoother.skip (numSamples);
    const float focoDb = focoSmoother.skip (numSamples);
    const float brilloDb = brilloSmoother.skip (numSamples);
    const float maderaDb = maderaSmoother.skip (numSamples);
    const float outDb = outGainSmoother.skip (numSamples);
    const int source = choiceIndex (readRaw (inputSourceParam), 2);
    const int hpf = choiceIndex (readRaw (hpfStateParam), 2);
    const int lpf = choiceIndex (readRaw (lpfStateParam), 2);

    // 7., 8.
    applyGainRamp (buffer, numChannels, numSamples, lastInGain, gainFromDb (inDb));
    inputMeter.process (buffer);

    // 9.
    const float focoCompDb = focoCompensationDb (focoDb);
    const float brilloCompDb = brilloCompensationDb (brilloDb);

    // 10. - 12.
    processInputSource (buffer, numChannels, numSamples, source);
    hpfSwitch.process (
        buffer, numChannels, numSamples, switchScratch, hpf,
        [this] (int k) { hpfSections[static_cast<size_t> (k)].reset(); },
        [this] (int k, juce::AudioBuffer<float>& b, int ch, int n) { hpfSections[static_cast<size_t> (k)].process (b, ch, n); });
    lpfSwitch.process (
        buffer, numChannels, numSamples, switchScratch, lpf,
        [this] (int k) { lpfSections[static_cast<size_t> (k)].reset(); },
        [this] (int k, juce::AudioBuffer<float>& b, int ch, int n) { lpfSections[static_cast<size_t> (k)].process (b, ch, n); });

    // 13.
    processSaturation (buffer);

    // 14. - 18.
    const float amount = juce::jlimit (0.0f, 1.0f, readRaw (compresorParam));
    const bool compressorPost = static_cast<int> (readRaw (compRoutingParam)) != 0;
    if (! compressorPost)
        runCompressor (buffer, amount);
    processToneStages (buffer, { cuerpoDb, maderaDb, focoDb, focoCompDb, brilloDb, brilloCompDb });
    if (compressorPost)
        runCompressor (buffer, amount);

    // 19.
    applyGainRamp (buffer, numChannels, numSamples, lastOutGain, gainFromDb (outDb));

    // 20. Bypass crossfade against the delayed dry signal
    if (crossfadeEnabled && bypassSmoother.isSmoothing())
    {
        for (int j = 0; j < numSamples; ++j)
            bypassRamp[static_cast<size_t> (j)] = bypassSmoother.getNextValue();
        for (int c = 0; c < numChannels; ++c)
        {
            float* out = buffer.getWritePointer (c);
            const float* dry = dryBuffer.getReadPointer (c);
            for (int j = 0; j < numSamples; ++j)
                out[j] += (dry[j] - out[j]) * bypassRamp[static_cast<size_t> (j)];
        }
    }

    // 21., 22.
    muteIfRunaway (buffer, numChannels, numSamples);
    outputMeter.process (buffer);
}

// libFuzzer target: arbitrary bytes as a saved state, handed over as the patched VST3 wrapper
// does. The processor must survive, keep every parameter finite and in range, keep the editor
// width in range, save a state that restores to exactly the same values and saves again as the
// same bytes; whatever trailer the wrapper honours, the framework's value-tree reader must read
// within the block. Then it plays what was restored: on the way from the previous settings
// finite, free of denormals and within the chain's bound for any settings; from cleared state,
// bypassed the input delayed by the latency exactly, engaged within the bound for its settings.
#include "common/ExactlyEqual.h"
#include "processor/VerantoAudioProcessor.h"
#include "processor/WrapperStateTrailer.h"
#include "stress/OutputBound.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace veranto;

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
VerantoAudioProcessor* processor = nullptr;
VerantoAudioProcessor* mirror = nullptr;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr float impulse = 0.5f;

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "check failed: %s\n", what);
        __builtin_trap();
    }
}

std::vector<float> values (VerantoAudioProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            v.push_back (p.apvts.getRawParameterValue (ranged->paramID)->load());
    v.push_back ((float) p.editorWidth.load());
    return v;
}

// The chain's output bounds (derived in OutputBound.h), worked out once.
struct Bounds
{
    double limited; // the compressor's limiter through its down-sampler
    double afterSwitch; // the same, or the saturation's ringing into the tone stages after a switch
    double toneStagesGain; // worst-case gain of the tone stages, which follow the limiter with "Pre"
};
const Bounds* bounds = nullptr;

double gainOfDb (double dB) { return std::pow (10.0, dB / 20.0); }

void checkSample (float y, double bound)
{
    check (std::isfinite (y), "processing stays finite");
    check (std::fpclassify (y) != FP_SUBNORMAL, "no denormal reaches the host");
    check (std::abs (y) <= bound, "output within the chain's bound");
}

juce::AudioBuffer<float> play()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    buffer.setSample (0, 3, impulse);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    return buffer;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: libFuzzer may exit from anywhere, and the framework's shutdown must not
    // run while objects that use it are still alive.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRuntime);
    processor = new VerantoAudioProcessor();
    mirror = new VerantoAudioProcessor();
    processor->prepareToPlay (sampleRate, blockSize);
    const stress_test::DesignBound design;
    bounds = new Bounds { design.afterCompressor(), design.intoTonesAfterSwitch(),
                          stress_test::toneStagesGain (sampleRate) };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    // A trailer the wrapper honours is read and cut off; anything else goes to the plug-in whole.
    size_t stateSize = size;
    if (WrapperStateTrailer::isWellFormed (data, size))
    {
        const size_t markerAndSize = WrapperStateTrailer::markerBytes + 8;
        uint64_t privateSize = 0;
        for (size_t k = 0; k < 8; ++k)
            privateSize |= (uint64_t) data[size - markerAndSize + k] << (8 * k);
        const auto tree =
            juce::ValueTree::readFromData (data + size - markerAndSize - privateSize, (size_t) privateSize);
        check (privateSize == 0 || (tree.isValid() && tree.getNumChildren() == 0),
               "honoured trailer reads as the wrapper's tree");
        stateSize = size - markerAndSize - (size_t) privateSize - 8;
    }
    processor->setStateInformation (data, (int) stateSize);

    for (auto* param : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const float raw = processor->apvts.getRawParameterValue (ranged->paramID)->load();
        const auto& range = ranged->getNormalisableRange();
        check (std::isfinite (raw) && raw >= range.start && raw <= range.end, "parameter finite and in range");
    }
    check (processor->editorWidth >= 480 && processor->editorWidth <= 1600, "editor width in range");

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    mirror->setStateInformation (saved.getData(), (int) saved.getSize());
    check (values (*mirror) == values (*processor), "saved state restores the same values");
    juce::MemoryBlock savedAgain;
    mirror->getStateInformation (savedAgain);
    check (savedAgain == saved, "restored state saves again as the same bytes");

    // The chain on its way from the previous settings to the restored ones: any settings, any
    // switch, at most +24 dB after it; a bypass fade mixes in only the input.
    const auto ramping = play();
    const double anyBound = bounds->afterSwitch * bounds->toneStagesGain * gainOfDb (24.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            checkSample (ramping.getSample (ch, i), anyBound);

    // From cleared state the restored settings hold from the first sample (no ramp, no fade).
    processor->reset();
    const auto fresh = play();
    const auto raw = [] (const char* id) { return processor->apvts.getRawParameterValue (id)->load(); };
    const int latency = processor->getLatencySamples();
    if (raw ("BYPASS") > 0.5f)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                check (exactlyEqual (fresh.getSample (ch, i), ch == 0 && i == 3 + latency ? impulse : 0.0f),
                       "bypassed: the input delayed by the latency");
        return 0;
    }
    const bool pre = raw ("COMP_ROUTING") < 0.5f;
    const double bound = bounds->limited * (pre ? bounds->toneStagesGain : 1.0) * gainOfDb (raw ("OUT_GAIN"));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            checkSample (fresh.getSample (ch, i), bound);
    check (fresh.getMagnitude (0, 0, blockSize) > 0.0f, "engaged: the impulse comes through");
    return 0;
}

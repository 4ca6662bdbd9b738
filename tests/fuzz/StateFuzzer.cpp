// libFuzzer target: arbitrary bytes as a saved state, handed over as the patched VST3 wrapper
// does. The processor must survive, keep every parameter finite and in range, keep the editor
// width in range, and save a state that restores to exactly the same values; whatever trailer the
// wrapper honours, the framework's value-tree reader must read within the block.
#include "processor/VerantoAudioProcessor.h"
#include "processor/WrapperStateTrailer.h"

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
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: libFuzzer may exit from anywhere, and the framework's shutdown must not
    // run while objects that use it are still alive.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRuntime);
    processor = new VerantoAudioProcessor();
    mirror = new VerantoAudioProcessor();
    processor->prepareToPlay (48000.0, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    // A trailer the wrapper honours is read and cut off; anything else goes to the plug-in whole.
    size_t stateSize = size;
    if (WrapperStateTrailer::isSound (data, size))
    {
        const size_t markerAndSize = WrapperStateTrailer::markerBytes + 8;
        uint64_t privateSize = 0;
        for (size_t k = 0; k < 8; ++k)
            privateSize |= (uint64_t) data[size - markerAndSize + k] << (8 * k);
        const auto tree = juce::ValueTree::readFromData (data + size - markerAndSize - privateSize, (size_t) privateSize);
        check (privateSize == 0 || (tree.isValid() && tree.getNumChildren() == 0), "honoured trailer reads as the wrapper's tree");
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

    // And the chain still runs on what was restored.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    check (std::isfinite (buffer.getSample (0, 63)), "processing stays finite");
    return 0;
}

// libFuzzer target: arbitrary bytes as the state text an LV2 host hands the plug-in, handled as the
// patched LV2 wrapper handles it: refused by StateText, or decoded by the framework's decoder and
// handed to the processor. A text that is taken must decode to exactly the block StateText saw
// (so that the framework's decoder never allocates more than the text holds) and that block must
// pass the state check; the processor must keep every parameter finite and in range.
#include "fuzz/FuzzTarget.h"
#include "processor/StateBlockCheck.h"
#include "processor/StateText.h"
#include "processor/VerantoAudioProcessor.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace veranto;
using fuzz::check;

namespace
{
VerantoAudioProcessor* processor = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = fuzz::startProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    if (! StateText::isAcceptable (text, size))
        return 0; // the wrapper returns an error and never decodes

    std::vector<unsigned char> ours (StateText::maxBlockBytes);
    std::size_t oursSize = 0;
    check (StateText::decode (text, size, ours.data(), oursSize), "an acceptable text decodes");
    check (StateBlockCheck::isAcceptable (ours.data(), (int) oursSize), "its block passes the state check");

    // What the patched wrapper then does.
    juce::MemoryBlock block;
    block.fromBase64Encoding (juce::String (text, size));
    check (block.getSize() == oursSize && std::memcmp (block.getData(), ours.data(), oursSize) == 0,
           "the framework decodes the same block");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    fuzz::checkParameters (*processor);
    return 0;
}

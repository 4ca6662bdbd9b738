#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace veranto::test
{
/** The plug-in's state block around this XML text, as its own writer makes it: "VC2!", the text's
    length, the text, a zero byte. */
inline juce::MemoryBlock stateBlock (const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace veranto::test

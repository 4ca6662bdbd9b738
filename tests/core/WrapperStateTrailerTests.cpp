/*
 * Builds byte blocks shaped as a state followed by the wrapper's section, which is eight zero
 * bytes, the private data, a 64-bit size and the marker text, and feeds them to
 * WrapperStateTrailer::isWellFormed. The private data comes either from the framework's own
 * value-tree writer or from hand-built bytes after the marker type. The first test expects every
 * block made as the wrapper makes it to be taken. The second expects each malformed size, layout
 * or tree to be refused.
 */
#include "processor/WrapperStateTrailer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

using namespace veranto;

namespace
{
// Serves both as the tree's type name and as the text that ends each block.
const char marker[] = "JUCEPrivateData";

// Each int becomes one byte through a char cast, so 0xff gives the byte 0xff.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryOutputStream out;
    for (auto v : values)
        out.writeByte ((char) v);
    return out.getMemoryBlock();
}

// The private data as the framework itself writes a value tree.
juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::ValueTree wrapperTree (const juce::var& bypass)
{
    // A tree typed with the marker is written starting with the marker text and its zero byte, the
    // same start that typed() builds by hand.
    juce::ValueTree tree (marker);
    tree.setProperty ("Bypass", bypass, nullptr);
    return tree;
}

// The type, then the bytes that follow it.
juce::MemoryBlock typed (std::initializer_list<int> afterType)
{
    juce::MemoryOutputStream out;
    // The size of the marker array counts the terminating zero, matching the type name as the
    // value-tree writer lays it out.
    out.write (marker, sizeof (marker));
    out << bytes (afterType);
    return out.getMemoryBlock();
}

// A state, then the wrapper's section: eight zero bytes, the private data, the size it claims.
juce::MemoryBlock block (const juce::MemoryBlock& privateData, juce::uint64 claimed, size_t stateBytes = 20)
{
    // The order is fixed: state bytes, zero int64, private data, claimed size, then the marker.
    // With 20 state bytes and n bytes of data the block holds 20 + 8 + n + 8 + 15 bytes.
    juce::MemoryOutputStream out;
    for (size_t i = 0; i < stateBytes; ++i)
        out.writeByte ('s');
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) claimed);
    // Written without its zero, so the block's last byte is the marker's final character, which
    // the "no marker" case overwrites.
    out.write (marker, std::strlen (marker));
    return out.getMemoryBlock();
}

// The claimed size matches the private data exactly.
juce::MemoryBlock block (const juce::MemoryBlock& privateData) { return block (privateData, privateData.getSize()); }
} // namespace

TEST (WrapperStateTrailer, WhatTheWrapperWritesIsSound)
{
    juce::ValueTree numbers (marker);
    numbers.setProperty ("i", 7, nullptr);
    numbers.setProperty ("l", (juce::int64) 1 << 40, nullptr);
    numbers.setProperty ("d", 0.5, nullptr);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "bypass on", block (written (wrapperTree (true))) },
        { "bypass off", block (written (wrapperTree (false))) },
        { "no private data", block ({}, 0) },
        { "no private data and no state", block ({}, 0, 0) },
        { "numbers", block (written (numbers)) },
        { "size filling the block", block (written (wrapperTree (true)), written (wrapperTree (true)).getSize(), 0) },
    };
    for (const auto& [name, b] : cases)
        EXPECT_TRUE (WrapperStateTrailer::isWellFormed (b.getData(), b.getSize())) << name;
}

// Each of these made the wrapper read outside the block, or made the framework's value-tree
// reader allocate or loop for counts the bytes cannot hold.
TEST (WrapperStateTrailer, AnythingElseIsRefused)
{
    const auto bypass = written (wrapperTree (true));
    juce::ValueTree withChild = wrapperTree (true);
    withChild.appendChild (juce::ValueTree ("child"), nullptr);
    juce::ValueTree withText = wrapperTree ("on");
    juce::ValueTree otherType ("Other");
    otherType.setProperty ("Bypass", true, nullptr);

    // The byte lists use the framework's compressed count form: a length byte, whose high bit
    // marks a negative value, then that many little-endian bytes. So {4, 0xff, 0xff, 0xff, 0x7f}
    // is 2^31 - 1. "No room for the eight zero bytes" drops the first 8 of a 31-byte block,
    // leaving 23 bytes: the size and the marker.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "size 0x7FFFFFFFFFFF0000", block (bypass, 0x7fffffffffff0000ull) },
        { "size one byte more than the block holds", block (bypass, bypass.getSize() + 1, 0) },
        { "size of 2^64 - 1", block (bypass, ~0ull) },
        { "no room for the eight zero bytes", juce::MemoryBlock (block ({}, 0, 0).begin() + 8, 23) },
        { "marker alone", juce::MemoryBlock (marker, std::strlen (marker)) },
        { "no marker", [&] { auto b = block (bypass); b[b.getSize() - 1] = 'x'; return b; }() },
        { "size short of the private data", block (bypass, bypass.getSize() - 1) },
        { "2^31 children", block (typed ({ 0, 4, 0xff, 0xff, 0xff, 0x7f })) },
        { "2^31 properties", block (typed ({ 4, 0xff, 0xff, 0xff, 0x7f })) },
        { "negative property count", block (typed ({ 0x81, 1, 0 })) },
        { "count of five bytes", block (typed ({ 5, 1, 0, 0, 0, 0, 0 })) },
        { "array of 2^31 values", block (typed ({ 1, 1, 'B', 0, 1, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 })) },
        { "binary value of 2^31 bytes", block (typed ({ 1, 1, 'B', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8, 0 })) },
        { "integer value shorter than its kind", block (typed ({ 1, 1, 'B', 0, 1, 3, 1, 0, 0, 0 })) },
        { "value running past the data", block (typed ({ 1, 1, 'B', 0, 1, 9, 4, 0, 0 })) },
        { "text value", block (written (withText)) },
        { "a child", block (written (withChild)) },
        { "another type", block (written (otherType)) },
        { "property name outside ASCII", block (typed ({ 1, 1, 0xc3, 0xa9, 0, 1, 1, 2, 0 })) },
        { "property name without its end", block (typed ({ 1, 1, 'B', 'y' })) },
        { "empty property name", block (typed ({ 1, 1, 0, 1, 1, 2, 0 })) },
        { "17 properties", [] {
              // Names p0 to p16 each hold true, so only the property count sets this case apart
              // from an accepted one.
              juce::ValueTree many (marker);
              for (int i = 0; i < 17; ++i)
                  many.setProperty ("p" + juce::String (i), true, nullptr);
              return block (written (many));
          }() },
    };
    for (const auto& [name, b] : cases)
        EXPECT_FALSE (WrapperStateTrailer::isWellFormed (b.getData(), b.getSize())) << name;
}

// The state's text form as the LV2 wrapper and the Standalone's settings file keep it: what the
// framework's own encoder writes is taken and decodes to the same bytes as the framework's
// decoder gives; a size that is not digits alone, claims more than the text holds, or characters
// the encoder never writes are refused before the framework's decoder would allocate anything.
#include "common/StateBlock.h"
#include "processor/StateText.h"
#include "processor/VerantoAudioProcessor.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace veranto;
using test::stateBlock;

namespace
{
std::string text (const juce::MemoryBlock& block) { return block.toBase64Encoding().toStdString(); }

std::string ownState()
{
    VerantoAudioProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return text (block);
}

std::vector<unsigned char> decoded (const std::string& t, bool& ok)
{
    std::vector<unsigned char> block (StateText::maxBlockBytes);
    std::size_t size = 0;
    ok = StateText::decode (t.data(), t.size(), block.data(), size);
    block.resize (ok ? size : 0);
    return block;
}

std::vector<unsigned char> bytesOf (const juce::MemoryBlock& block)
{
    const auto* b = static_cast<const unsigned char*> (block.getData());
    return { b, b + block.getSize() };
}

// The part after the size, as our own state's text has it.
std::string ownTail()
{
    const auto own = ownState();
    return own.substr (own.find ('.'));
}
} // namespace

TEST (StateText, OurOwnStateIsTakenAndDecodesToItsBytes)
{
    VerantoAudioProcessor p;
    p.apvts.getParameter ("CUERPO")->setValueNotifyingHost (0.8f);
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto t = text (block);

    EXPECT_TRUE (StateText::isAcceptable (t.data(), t.size()));
    bool ok = false;
    EXPECT_EQ (decoded (t, ok), bytesOf (block));
    EXPECT_TRUE (ok);

    // As the LV2 wrapper hands it over: the zero byte at the end counted in the size, and anything
    // after it ignored, as the framework ignores it.
    const auto withZero = t + '\0' + "-1.garbage";
    EXPECT_TRUE (StateText::isAcceptable (withZero.data(), withZero.size()));
}

// Random blocks of every length up to a few hundred bytes, and some claiming less than their
// text holds: whatever the form allows, the bytes are the framework decoder's own.
TEST (StateText, DecodesAsTheFrameworkDecodes)
{
    std::mt19937 rng (17);
    for (int length = 0; length < 400; ++length)
    {
        juce::MemoryBlock original ((size_t) length);
        for (int i = 0; i < length; ++i)
            static_cast<unsigned char*> (original.getData())[i] = (unsigned char) (rng() & 0xff);
        auto t = text (original);
        if (length % 3 == 0 && length > 0)
            t = std::to_string (length / 2) + t.substr (t.find ('.')); // claims less: the rest is dropped

        juce::MemoryBlock framework;
        ASSERT_TRUE (framework.fromBase64Encoding (t));
        bool ok = false;
        EXPECT_EQ (decoded (t, ok), bytesOf (framework)) << t;
        EXPECT_TRUE (ok) << t;
    }
}

TEST (StateText, TheSizeMustBeDigitsAloneAndFitTheText)
{
    // Four characters hold three bytes (6 bits each); "AAAA" are ones in the low bits.
    bool ok = false;
    EXPECT_EQ (decoded ("3.AAAA", ok), (std::vector<unsigned char> { 0x41, 0x10, 0x04 }));
    EXPECT_TRUE (ok);

    const auto tail = ownTail();
    const std::string refused[] = {
        "4.AAAA", // one byte more than four characters hold
        "-1" + tail, // the framework read -1 and asked for 2^64 - 1 bytes
        "3000000000" + tail, // past an int: a negative size, then an absurd one
        "99999999999999999999" + tail,
        "4294967296" + tail, // 2^32, which an int of 32 bits reads as 0
        "+561" + tail,
        " 561" + tail,
        "561 " + tail,
        "0x231" + tail,
        "5e2" + tail,
        tail, // no size at all
        "561", // no dot
        "",
    };
    for (const auto& t : refused)
    {
        EXPECT_FALSE (StateText::isAcceptable (t.data(), t.size())) << t.substr (0, 40);
        decoded (t, ok);
        EXPECT_FALSE (ok) << t.substr (0, 40);
    }
}

// The framework's decoder takes a few other characters as zero and skips the rest; its encoder
// writes none of them.
TEST (StateText, OnlyTheEncodersCharacters)
{
    const auto own = ownState();
    const auto middle = own.size() / 2;
    for (const char* inserted : { ",", "-", "/", "=", " ", "\n", "\t", "*", "\x7f", "\xc3\xa9", "\x01" })
    {
        auto t = own;
        t.insert (middle, inserted);
        EXPECT_FALSE (StateText::isAcceptable (t.data(), t.size())) << (int) (unsigned char) inserted[0];
    }
}

// 24 KiB of characters at most, counted to the first zero byte.
TEST (StateText, TextCapIs24KiB)
{
    bool ok = false;
    const auto atCap = "1." + std::string (24576 - 2, 'A');
    decoded (atCap, ok);
    EXPECT_TRUE (ok);

    const auto overCap = atCap + "A";
    decoded (overCap, ok);
    EXPECT_FALSE (ok);

    // The host's size may run far past the text: only the text counts.
    const auto terminated = atCap + '\0' + std::string (100000, 'A');
    decoded (terminated, ok);
    EXPECT_TRUE (ok);
}

// The right form is not enough: the block must be one the state check accepts.
TEST (StateText, TheBlockMustPassTheStateCheck)
{
    const auto good = text (stateBlock ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS>"));
    EXPECT_TRUE (StateText::isAcceptable (good.data(), good.size()));

    for (const auto& refused : { text (stateBlock ("<!DOCTYPE x [ <!ENTITY a \"&a;\"> ]><PARAMETERS a=\"&a;\"/>")),
                                 text (stateBlock ("<PARAMETERS>" + std::string (9 * 3, 'x') + "</PARAMETERS>")),
                                 text (juce::MemoryBlock ("VC3!abcd", 8)) })
    {
        bool ok = false;
        decoded (refused, ok);
        EXPECT_TRUE (ok);
        EXPECT_FALSE (StateText::isAcceptable (refused.data(), refused.size()));
    }
}

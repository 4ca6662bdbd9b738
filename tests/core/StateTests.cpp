/*
 * Checks the processor's saved state: a four-byte magic, a four-byte little-endian length, UTF-8
 * XML with a PARAMETERS root carrying editorWidth and one PARAM element per parameter, and a
 * closing zero byte. Helpers build blocks by hand (blockFromText, rawBlock, stateXml, and the cap
 * builders) so the reader is tested apart from the writer, and snapshot captures every parameter
 * plus the width for before-and-after comparison. The tests cover round trips, width clamping,
 * value clamping and snapping, which number texts load, that malformed or oversized blocks change
 * neither the values nor the next save, and that random and mutated blocks leave every value
 * finite and the width within 480 to 1600.
 */
#include "common/ExactlyEqual.h"
#include "processor/VerantoAudioProcessor.h"

#include <gtest/gtest.h>

#include <random>

using namespace veranto;

namespace
{
const char* const allIds[] = { "BYPASS", "IN_GAIN", "OUT_GAIN", "INPUT_SOURCE", "HPF_STATE", "LPF_STATE",
                               "CUERPO", "MADERA",  "FOCO",     "BRILLO",       "COMPRESOR", "COMP_ROUTING" };

// Reads the real-world value through the atomic that getRawParameterValue returns, the same value
// the processing side reads.
float raw (VerantoAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

void setRaw (VerantoAudioProcessor& p, const char* id, float value)
{
    // convertTo0to1 maps a value in the parameter's own range to the normalised form
    // setValueNotifyingHost takes, so callers pass values such as -11.9 directly.
    auto* rp = p.apvts.getParameter (id);
    rp->setValueNotifyingHost (rp->convertTo0to1 (value));
}

juce::MemoryBlock save (VerantoAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Builds a state block by hand, independently of the processor's own writer.
juce::MemoryBlock blockFromText (const juce::String& xmlText, juce::uint32 magic = 0x21324356)
{
    // writeInt writes little-endian, matching the littleEndianInt read in the fresh-state test;
    // the length counts UTF-8 bytes, not characters, and leaves out the trailing zero. The magic
    // parameter lets a case write a wrong one.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out << xmlText;
    // The trailing zero is the ninth byte of overhead besides the 8-byte header, which is why the
    // tests read size minus 9 bytes of XML.
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A block around raw bytes, which need not be valid UTF-8.
juce::MemoryBlock rawBlock (const std::string& bytes)
{
    // Same layout as blockFromText, with the default magic, but the bytes are copied untouched
    // rather than going through juce::String, so invalid or cut-off UTF-8 and zero bytes reach the
    // reader as written.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String stateXml (int width, const std::vector<std::pair<const char*, float>>& values)
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMETERS";
    // A width of 0 leaves the attribute out, which the width test uses for its absent case.
    if (width != 0)
        xml << " editorWidth=\"" << width << "\"";
    xml << ">";
    for (const auto& [id, v] : values)
        xml << "<PARAM id=\"" << id << "\" value=\"" << v << "\"/>";
    return xml + "</PARAMETERS>";
}

// A snapshot of everything a state may change.
std::vector<float> snapshot (VerantoAudioProcessor& p)
{
    std::vector<float> v;
    for (auto* id : allIds)
        v.push_back (raw (p, id));
    // The width is stored as a float so a single vector comparison covers parameters and width
    // together.
    v.push_back ((float) p.editorWidth.load());
    return v;
}

void setNonDefaults (VerantoAudioProcessor& p)
{
    // BYPASS, IN_GAIN, LPF_STATE, HPF_STATE and COMP_ROUTING here all differ from the defaults the
    // fresh-state test checks, and 1123 differs from the default width 650, so a state that was
    // reset cannot pass for one left alone.
    const std::pair<const char*, float> values[] = {
        { "BYPASS", 1 },    { "IN_GAIN", 7.3f }, { "OUT_GAIN", -11.9f },  { "INPUT_SOURCE", 2 },
        { "HPF_STATE", 0 }, { "LPF_STATE", 1 },  { "CUERPO", -4.2f },     { "MADERA", 12 },
        { "FOCO", 0.1f },   { "BRILLO", -15 },   { "COMPRESOR", 0.637f }, { "COMP_ROUTING", 0 },
    };
    for (const auto& [id, v] : values)
        setRaw (p, id, v);
    p.editorWidth = 1123;
}
} // namespace

TEST (State, FreshStateHoldsDefaultsAndWidth)
{
    VerantoAudioProcessor p;
    auto block = save (p);

    // More than 9 bytes: 4 of magic, 4 of length and the trailing zero leave at least one byte of
    // XML.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length field must equal the size minus those 9 bytes: a 509-byte block carries 500 bytes
    // of XML.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (xml->getIntAttribute ("editorWidth"), 650);
    // The root holds one PARAM per parameter and no other children.
    EXPECT_EQ (xml->getNumChildElements(), p.getParameters().size());

    std::map<juce::String, double> values;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    // A repeated id would collapse in the map, so this also shows every id is written once.
    EXPECT_EQ (values.size(), (size_t) p.getParameters().size());
    EXPECT_EQ (values["HPF_STATE"], 2.0);
    EXPECT_EQ (values["LPF_STATE"], 2.0);
    EXPECT_EQ (values["COMP_ROUTING"], 1.0);
    EXPECT_EQ (values["IN_GAIN"], 0.0);
    EXPECT_EQ (values["BYPASS"], 0.0);
}

TEST (State, RoundTripReproducesEveryValue)
{
    VerantoAudioProcessor source;
    setNonDefaults (source);
    auto block = save (source);

    VerantoAudioProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    // snapshot compares values and width; the next check compares bytes, so the restored state
    // must also write identical text, down to number formatting and order.
    EXPECT_EQ (snapshot (target), snapshot (source));

    // Saving again gives the same bytes.
    EXPECT_EQ (save (target), block);
}

TEST (State, WidthIsClampedOrLeftAlone)
{
    const struct
    {
        int stored; // 0: attribute absent
        int expected;
    } cases[] = { { 300, 480 }, { 2000, 1600 }, { 480, 480 }, { 1600, 1600 }, { 777, 777 }, { 0, 999 } };

    for (const auto& c : cases)
    {
        VerantoAudioProcessor p;
        p.editorWidth = 999;
        auto block = blockFromText (stateXml (c.stored, { { "CUERPO", 2.0f } }));
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p.editorWidth.load(), c.expected) << "stored " << c.stored;
        // CUERPO loads whatever happens to the width, so a clamped width does not refuse the
        // block.
        EXPECT_FLOAT_EQ (raw (p, "CUERPO"), 2.0f);
    }
}

TEST (State, MissingParameterKeepsItsValue)
{
    VerantoAudioProcessor p;
    setRaw (p, "FOCO", 5.5f);
    setRaw (p, "MADERA", -3.0f);

    std::vector<std::pair<const char*, float>> values;
    // FOCO is left out so it must keep its 5.5; every other id gets 1, except COMPRESOR with 0.25,
    // so MADERA's -3 is overwritten.
    for (auto* id : allIds)
        if (juce::String (id) != "FOCO")
            values.push_back ({ id, juce::String (id) == "COMPRESOR" ? 0.25f : 1.0f });

    auto block = blockFromText (stateXml (700, values));
    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (raw (p, "FOCO"), 5.5f);
    EXPECT_FLOAT_EQ (raw (p, "MADERA"), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "COMPRESOR"), 0.25f);
    EXPECT_FLOAT_EQ (raw (p, "HPF_STATE"), 1.0f);
}

TEST (State, OutOfRangeValuesAreClampedAndSnapped)
{
    VerantoAudioProcessor p;
    auto block = blockFromText (stateXml (650, { { "IN_GAIN", 99.0f }, { "BRILLO", 3.14f }, { "HPF_STATE", 7.0f } }));
    p.setStateInformation (block.getData(), (int) block.getSize());
    // 99 is clamped to IN_GAIN's top of 24, BRILLO's 3.14 snaps to 3.1 on the parameter's step,
    // and HPF_STATE's 7 falls to its top of 2; EXPECT_NEAR allows for float rounding of 3.1.
    EXPECT_FLOAT_EQ (raw (p, "IN_GAIN"), 24.0f);
    EXPECT_NEAR (raw (p, "BRILLO"), 3.1f, 1e-5);
    EXPECT_FLOAT_EQ (raw (p, "HPF_STATE"), 2.0f);
}

TEST (State, NonNumericValuesKeepTheCurrentValue)
{
    VerantoAudioProcessor p;
    setRaw (p, "CUERPO", 4.0f);
    setRaw (p, "HPF_STATE", 1.0f);
    auto block =
        blockFromText ("<PARAMETERS editorWidth=\"nan\"><PARAM id=\"CUERPO\" value=\"nan\"/>"
                       "<PARAM id=\"HPF_STATE\" value=\"NaN\"/><PARAM id=\"FOCO\" value=\"inf\"/></PARAMETERS>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (raw (p, "CUERPO"), 4.0f);
    EXPECT_FLOAT_EQ (raw (p, "HPF_STATE"), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "FOCO"), 0.0f); // infinity is refused too: FOCO keeps its 0
    EXPECT_EQ (p.editorWidth.load(), 650);
    // No parameter may end up non-finite, whichever values were refused.
    for (auto* id : allIds)
        EXPECT_TRUE (std::isfinite (raw (p, id))) << id;
}

// Number texts no state of ours holds keep the current value; a long exponent in particular
// never reaches the framework's number reading (an int overflow in it, found by the fuzzer).
TEST (State, NumbersOnlyAsOurStatesWriteThem)
{
    // Accepted texts are an optional minus, digits with an optional fraction (".5" included) and
    // an optional exponent; a plus sign, spaces, hex, a comma, a missing mantissa or exponent
    // digits, and overflowing exponents all keep the earlier 4.
    const struct
    {
        const char* text;
        float expected; // CUERPO's value afterwards; it was 4
    } cases[] = {
        { "-2.5", -2.5f },        { "7", 7.0f },        { ".5", 0.5f }, { "1e1", 10.0f }, { "-1.5E-000", -1.5f },
        { "1e5777777777", 4.0f }, { "0.5e1234", 4.0f }, { "+3", 4.0f }, { "3 ", 4.0f },   { " 3", 4.0f },
        { "0x3", 4.0f },          { "3,5", 4.0f },      { "e5", 4.0f }, { "-", 4.0f },    { "", 4.0f },
        { "1e", 4.0f },
    };
    for (const auto& c : cases)
    {
        VerantoAudioProcessor p;
        setRaw (p, "CUERPO", 4.0f);
        // The same text goes into editorWidth and CUERPO's value, so one case checks both readers.
        auto block = blockFromText (std::string ("<PARAMETERS editorWidth=\"") + c.text
                                    + "\"><PARAM id=\"CUERPO\" value=\"" + c.text + "\"/></PARAMETERS>");
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (raw (p, "CUERPO"), c.expected) << '"' << c.text << '"';
        // An accepted number such as 7 would be clamped to the width bounds, so only refused texts
        // have a plain expectation for the width: the untouched 650.
        if (exactlyEqual (c.expected, 4.0f))
        {
            EXPECT_EQ (p.editorWidth.load(), 650) << '"' << c.text << '"';
        }
    }
}

TEST (State, DuplicateElementsLastOneWinsAndSavesOnce)
{
    VerantoAudioProcessor p;
    // Of two CUERPO elements the later one, 5, is the one kept.
    auto block = blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"2\"/><PARAM id=\"CUERPO\" value=\"5\"/>"
                                // The framework goes by the id alone, whatever the tag.
                                "<PA.AM id=\"BRILLO\" value=\"4\"/></PARAMETERS>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (raw (p, "CUERPO"), 5.0f);
    EXPECT_FLOAT_EQ (raw (p, "BRILLO"), 4.0f);

    // What was restored saves as one element per parameter and restores to the same values.
    auto saved = save (p);
    auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    // Counting ids among PARAM children shows the duplicate read above is written back only once.
    std::map<juce::String, int> count;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        ++count[child->getStringAttribute ("id")];
    for (auto* id : allIds)
        EXPECT_EQ (count[id], 1) << id;

    VerantoAudioProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (snapshot (again), snapshot (p));
}

// Only what our writer writes is saved again: foreign elements and attributes are dropped, so a
// state that was read once saves as our own.
TEST (State, ForeignElementsAndAttributesAreNotSavedAgain)
{
    VerantoAudioProcessor p;
    // The foreign root attribute, the extra attribute, the OTHER element and the PARAM without a
    // value are read without refusing the block.
    auto block =
        blockFromText ("<PARAMETERS editorWidth=\"700\" colour=\"red\"><PARAM id=\"BYPASS\" value=\"1\" extra=\"x\"/>"
                       "<OTHER id=\"ELSEWHERE\"/><PARAM id=\"IN_GAIN\"/></PARAMETERS>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.editorWidth.load(), 700);
    EXPECT_FLOAT_EQ (raw (p, "BYPASS"), 1.0f);

    auto saved = save (p);
    auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    // Only editorWidth on the root, and only id and value on each child, survive the save.
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getNumChildElements(), p.getParameters().size());
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM")) << child->getTagName();
        EXPECT_EQ (child->getNumAttributes(), 2) << child->getStringAttribute ("id");
    }

    VerantoAudioProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (snapshot (again), snapshot (p));
}

namespace
{
std::string repeated (const std::string& text, int times)
{
    std::string result;
    // Reserving the full size up front avoids repeated regrowth when the text is tens of thousands
    // of copies long.
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The state check's caps, written as numbers so that a test fails when a cap moves: far above
// our own block (under 500 bytes, 13 elements, 2 levels, 2 attributes on an element), far below
// what overflows the framework's recursive reader or stalls it.
constexpr struct
{
    int depth = 8;
    int elements = 128;
    int attributesPerElement = 16;
    // Counted over the whole XML text in bytes, which ofLength fills exactly.
    size_t textBytes = 16 * 1024;
} stateCaps;

// Elements nested this deep (the root counts as one), with CUERPO's element on the root.
std::string nested (int depth)
{
    // Depth counts the root, so depth - 1 levels of <a> sit inside it: nested (8) gives the root
    // and seven <a> levels, with CUERPO's element at level 2.
    return "<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/>" + repeated ("<a>", depth - 1) + repeated ("</a>", depth - 1)
           + "</PARAMETERS>";
}

// CUERPO's element with this many attributes.
std::string withAttributes (int count)
{
    std::string attributes;
    // Starts at 2 because id and value are already two attributes: withAttributes (16) adds a2 to
    // a15, fourteen more.
    for (int i = 2; i < count; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    return "<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"" + attributes + "/></PARAMETERS>";
}

// The root and this many elements in all.
std::string withElements (int count)
{
    // The root and CUERPO's element are two of the count, so withElements (129) adds 127 empty
    // <x/> elements.
    return "<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/>" + repeated ("<x/>", count - 2) + "</PARAMETERS>";
}

// Exactly this many bytes of text, padded in a foreign attribute.
std::string ofLength (size_t bytes)
{
    const std::string head = "<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/><x pad=\"", tail = "\"/></PARAMETERS>";
    // Head and tail are 50 and 16 bytes, so ofLength (16384) pads with 16318 'p' characters inside
    // the foreign pad attribute.
    return head + std::string (bytes - head.size() - tail.size(), 'p') + tail;
}
} // namespace

// Everything our writer never produces is refused before parsing: the parameters, the width and
// the next save stay as they were. Among them the framework's own failures: entities expanding
// until the stack overflows, nesting that overflows it, attribute counts that stall the loading
// thread, reading past truncated UTF-8, and looping forever on a processing instruction.
TEST (State, RefusedBlocksChangeNothing)
{
    // Loading this would set CUERPO to 9 and the width to 1200, unlike setNonDefaults' -4.2 and
    // 1123, so any case that got through would show in the snapshot.
    const auto valid = blockFromText (stateXml (1200, { { "CUERPO", 9.0f } }));

    // Overwrites only the little-endian length field at bytes 4 to 7; size - 7 claims two bytes
    // more than the XML actually holds, and 0x80000010 is negative when read as an int.
    auto withLength = [&] (juce::uint32 length)
    {
        auto b = valid;
        auto* bytes = static_cast<juce::uint8*> (b.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (length >> (8 * i));
        return b;
    };
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "8 bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", blockFromText (stateXml (1200, { { "CUERPO", 9.0f } }), 0x21324357) },
        { "length 0", withLength (0) },
        { "length with top bit", withLength (0x80000010u) },
        { "length beyond the block", withLength ((juce::uint32) valid.getSize() - 7) },
        { "not XML", blockFromText ("this is not xml <<<") },
        { "other root",
          blockFromText ("<SOMETHING editorWidth=\"1200\"><PARAM id=\"CUERPO\" value=\"9\"/></SOMETHING>") },
        { "text ending inside a UTF-8 character",
          rawBlock ("<PARAMETERS editorWidth=\"1200\"><PARAM id=\"CUERPO\" value=\"\xe2") },
        { "bytes that are not UTF-8",
          rawBlock ("<PARAMETERS editorWidth=\"1200\"><PARAM id=\"CUERPO\" value=\"9\xff\xfe\"/></PARAMETERS>") },
        { "overlong UTF-8", rawBlock ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\xc0\xaf\"/></PARAMETERS>") },
        { "UTF-8 surrogate", rawBlock ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\xed\xa0\x80\"/></PARAMETERS>") },
        { "zero byte inside the text",
          rawBlock (std::string ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/>") + '\0' + "</PARAMETERS>") },
        { "control character", rawBlock ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\x01\"/></PARAMETERS>") },
        { "name outside ASCII",
          rawBlock ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\" \xc3\xa9=\"\"/></PARAMETERS>") },
        { "name with a colon",
          blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" base64:value=\"OQ==\"/></PARAMETERS>") },
        // The framework's reader can loop forever on some of these.
        { "processing instruction after the start",
          rawBlock ("<?xml version=\"1.0\"?><PARAMETERS editorWidth=\"1200\"><PARAM id=\"CUERPO\" "
                    "value=\"9\"/><?x?></PARAMETERS>") },
        { "declaration not at the start",
          blockFromText (" <?xml version=\"1.0\"?><PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS>") },
        // Entities declared in a DTD expand recursively until the stack overflows.
        { "entity bomb", blockFromText ("<!DOCTYPE x [ x x x <!ENTITY a \"&xxxxxa;\"> ]><PARAMETERS a=\"&a;\"/>") },
        { "DOCTYPE",
          blockFromText ("<!DOCTYPE PARAMETERS><PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS>") },
        { "comment", blockFromText ("<PARAMETERS><!-- x --><PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS>") },
        { "CDATA", blockFromText ("<PARAMETERS><![CDATA[9]]><PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS>") },
        { "undeclared entity", blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9&nbsp;\"/></PARAMETERS>") },
        { "bare ampersand", blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9 & 1\"/></PARAMETERS>") },
        { "reference to U+0000", blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9&#0;\"/></PARAMETERS>") },
        { "reference beyond U+10FFFF",
          blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9&#x110000;\"/></PARAMETERS>") },
        { "reference to a surrogate",
          blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9&#55296;\"/></PARAMETERS>") },
        { "reference with too many digits",
          blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"&#00000057;\"/></PARAMETERS>") },
        { "less-than sign in a value", blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9<\"/></PARAMETERS>") },
        { "text between elements", blockFromText ("<PARAMETERS>9<PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS>") },
        { "repeated attribute",
          blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\" value=\"8\"/></PARAMETERS>") },
        { "repeated root attribute",
          blockFromText (
              "<PARAMETERS editorWidth=\"700\" editorWidth=\"900\"><PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS>") },
        { "attributes without space between",
          blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\"value=\"9\"/></PARAMETERS>") },
        { "unquoted value", blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=9/></PARAMETERS>") },
        { "closing tag of another element",
          blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"></PARAMX></PARAMETERS>") },
        { "root never closed", blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/>") },
        { "second root", blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS><PARAMETERS/>") },
        { "text after the root", blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"9\"/></PARAMETERS>x") },
        // Nesting overflowed the stack; attribute counts stalled the loading thread.
        { "26,000 nested elements", blockFromText (nested (26000)) },
        { "nested 9 levels deep", blockFromText (nested (stateCaps.depth + 1)) },
        { "100,000 attributes", blockFromText (withAttributes (100000)) },
        { "17 attributes on an element", blockFromText (withAttributes (stateCaps.attributesPerElement + 1)) },
        { "129 elements", blockFromText (withElements (stateCaps.elements + 1)) },
        { "one byte over 16 KiB of text", blockFromText (ofLength (stateCaps.textBytes + 1)) },
    };

    // Each case gets a fresh processor with non-default values; comparing the saved bytes as well
    // catches anything that would be written back but is not in the snapshot.
    for (const auto& [name, block] : cases)
    {
        VerantoAudioProcessor p;
        setNonDefaults (p);
        const auto before = snapshot (p);
        const auto savedBefore = save (p);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (snapshot (p), before) << name;
        EXPECT_EQ (save (p), savedBefore) << name;
    }

    VerantoAudioProcessor p;
    const auto before = snapshot (p);
    // A null pointer with a nonzero size must also change nothing.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (snapshot (p), before);
}

// The caps leave room: states at each of them, and every form of reference, still load.
TEST (State, StatesAtTheCapsLoad)
{
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
        float cuerpo;
    } cases[] = {
        { "nested 8 levels deep", blockFromText (nested (stateCaps.depth)), 9.0f },
        { "16 attributes on an element", blockFromText (withAttributes (stateCaps.attributesPerElement)), 9.0f },
        { "128 elements", blockFromText (withElements (stateCaps.elements)), 9.0f },
        { "16 KiB of text", blockFromText (ofLength (stateCaps.textBytes)), 9.0f },
        // U+0031 and U+0032: "12".
        { "character references",
          blockFromText ("<PARAMETERS><PARAM id=\"CUERPO\" value=\"&#x31;&#50;\"/></PARAMETERS>"), 12.0f },
        { "predefined entities",
          blockFromText (
              "<PARAMETERS x=\"&lt;&gt;&amp;&quot;&apos;\"><PARAM id=\"CUERPO\" value=\"-1.5\"/></PARAMETERS>"),
          -1.5f },
        { "single quotes, spaces and line breaks",
          blockFromText (
              "<?xml version='1.0'?>\r\n<PARAMETERS>\n\t<PARAM id = 'CUERPO' value='3'  />\n</PARAMETERS >\n"),
          3.0f },
        { "UTF-8 in a value",
          rawBlock (
              "<PARAMETERS x=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8\"><PARAM id=\"CUERPO\" value=\"4\"/></PARAMETERS>"),
          4.0f },
    };

    for (const auto& c : cases)
    {
        VerantoAudioProcessor p;
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        // CUERPO's loaded value shows each block at a cap, or using a form the refused cases might
        // seem to rule out, was read rather than refused.
        EXPECT_FLOAT_EQ (raw (p, "CUERPO"), c.cuerpo) << c.name;
    }
}

TEST (State, RandomBytesNeverBreakTheProcessor)
{
    // A constant seed makes every run feed the same 3000 blocks, so a failure can be repeated.
    std::mt19937 rng (20261213);
    VerantoAudioProcessor p;
    // Prepared as for playback, so loading happens on a processor that can process, and the
    // processBlock call after the loop shows it still runs.
    p.prepareToPlay (48000.0, 128);

    VerantoAudioProcessor reference;
    setNonDefaults (reference);
    const auto valid = save (reference);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock block;
        if (iteration % 2 == 0)
        {
            // Even iterations: up to 600 random bytes, every fourth given the four magic bytes the
            // fresh-state test checks, so the reader gets past its first check.
            block.setSize (std::uniform_int_distribution<size_t> (0, 600) (rng));
            for (size_t i = 0; i < block.getSize(); ++i)
                block[i] = (char) rng();
            if (iteration % 4 == 0 && block.getSize() >= 4)
                block.copyFrom ("VC2!", 0, 4);
        }
        else
        {
            // Odd iterations change 1 to 8 random bytes of a valid block, which keeps most of its
            // structure and reaches deeper checks; those that are also multiples of 3 are cut at a
            // random length.
            block = valid;
            const int mutations = std::uniform_int_distribution<int> (1, 8) (rng);
            for (int m = 0; m < mutations; ++m)
                block[std::uniform_int_distribution<size_t> (0, block.getSize() - 1) (rng)] = (char) rng();
            if (iteration % 3 == 0)
                block.setSize (std::uniform_int_distribution<size_t> (0, block.getSize()) (rng));
        }

        p.setStateInformation (block.getData(), (int) block.getSize());

        for (auto* id : allIds)
            ASSERT_TRUE (std::isfinite (raw (p, id))) << id << " after iteration " << iteration;
        // Whatever was loaded, the width must stay within 480 to 1600.
        ASSERT_GE (p.editorWidth.load(), 480);
        ASSERT_LE (p.editorWidth.load(), 1600);
    }

    buffer.clear();
    p.processBlock (buffer, midi);
    // After all the random loads a valid block must still restore the reference's values and width
    // exactly.
    p.setStateInformation (valid.getData(), (int) valid.getSize());
    EXPECT_EQ (snapshot (p), snapshot (reference));
}

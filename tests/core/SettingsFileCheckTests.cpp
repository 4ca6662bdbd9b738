// The Standalone's settings file, checked before the framework reads it: what the framework's
// own PropertiesFile writes for the Standalone is taken; its binary and compressed forms, files
// past the caps, everything its XML writer never produces, and hostile saved states or sample
// rates inside are refused.
#include "common/PrivateTempFolder.h"
#include "processor/SettingsFileCheck.h"
#include "processor/VerantoAudioProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <string>

using namespace veranto;
using Verdict = SettingsFileCheck::Verdict;

namespace
{
std::string ownStateText()
{
    VerantoAudioProcessor p;
    p.apvts.getParameter ("CUERPO")->setValueNotifyingHost (0.8f);
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block.toBase64Encoding().toStdString();
}

// What the Standalone keeps in the file, written by the framework's own PropertiesFile in the
// given form: the audio setup as the device manager writes it (with two MIDI inputs), the saved
// state, the window's place, the last state file (a path outside ASCII, with quotes).
std::string writtenByTheFramework (juce::PropertiesFile::StorageFormat format = juce::PropertiesFile::storeAsXML)
{
    const auto folder = test::privateTempFolder ("veranto-settings");
    folder.createDirectory();
    const auto file = folder.getChildFile ("ORU Veranto.settings");
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = format;
        juce::PropertiesFile settings (file, options);

        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "Built-in Audio Analog Stereo \"Front\" & <Rear>");
        setup.setAttribute ("audioInputDeviceName", juce::CharPointer_UTF8 ("Micrófono USB"));
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceBufferSize", 512);
        setup.setAttribute ("audioDeviceInChans", "11");
        setup.setAttribute ("audioDeviceOutChans", "11");
        for (const char* name : { "Keystation", "Pedal board" })
        {
            auto* input = setup.createNewChildElement ("MIDIINPUT");
            input->setAttribute ("name", name);
            input->setAttribute ("identifier", juce::String (name) + "-id");
        }
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("shouldMuteInput", true);
        settings.setValue ("filterState", juce::String (ownStateText()));
        settings.setValue ("windowX", 120);
        settings.setValue ("windowY", -40);
        settings.setValue ("lastStateFile", juce::String (juce::CharPointer_UTF8 ("/home/zoë/\"preset\" <état>.xml")));
        EXPECT_TRUE (settings.save());
    }
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    folder.deleteRecursively();
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

Verdict check (const std::string& file) { return SettingsFileCheck::check (file.data(), file.size()); }

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

// A file of the framework's shape around the given properties.
std::string properties (const std::string& inside)
{
    return declaration + "<PROPERTIES>\n" + inside + "</PROPERTIES>\n";
}

// Our state block around xml, in the text form.
std::string stateTextOf (const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return out.getMemoryBlock().toBase64Encoding().toStdString();
}

std::string state (const std::string& value) { return "  <VALUE name=\"filterState\" val=\"" + value + "\"/>\n"; }

std::string audioSetup (const std::string& inside)
{
    return "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioDeviceRate=\"48000.0\">" + inside
           + "</DEVICESETUP>\n  </VALUE>\n";
}

// The root, the property and the audio setup hold three levels; the rest are nested inside.
std::string nestedLevels (int levels)
{
    std::string inside;
    for (int i = 3; i < levels; ++i)
        inside += "<MIDIINPUT name=\"x\">";
    for (int i = 3; i < levels; ++i)
        inside += "</MIDIINPUT>";
    return properties (audioSetup (inside));
}

// attributes in all: two properties' names and one's value, the rest on one element.
std::string withAttributes (int attributes)
{
    std::string element = "<a";
    for (int i = 0; i < attributes - 3; ++i)
        element += " a" + std::to_string (i) + "=\"\"";
    return properties ("  <VALUE name=\"windowX\" val=\"120\"/>\n  <VALUE name=\"x\">" + element + "/></VALUE>\n");
}

// Exactly bytes long, padded inside a property's value.
std::string ofLength (std::size_t bytes)
{
    const auto empty = properties ("  <VALUE name=\"lastStateFile\" val=\"\"/>\n");
    return properties ("  <VALUE name=\"lastStateFile\" val=\"" + std::string (bytes - empty.size(), 'p') + "\"/>\n");
}
} // namespace

TEST (SettingsFileCheck, WhatTheFrameworkWritesIsTaken)
{
    const auto file = writtenByTheFramework();
    ASSERT_NE (file.find ("filterState"), std::string::npos);
    ASSERT_NE (file.find ("MIDIINPUT"), std::string::npos);
    EXPECT_EQ (check (file), Verdict::acceptable) << file;

    EXPECT_EQ (check (""), Verdict::acceptable); // nothing for the framework to read
    EXPECT_EQ (check (properties (state (ownStateText()))), Verdict::acceptable);
}

// The framework tries these before XML: a few bytes of GZIP can stand for gigabytes.
TEST (SettingsFileCheck, BinaryFormsAreRefused)
{
    EXPECT_EQ (check (writtenByTheFramework (juce::PropertiesFile::storeAsBinary)), Verdict::binaryForm);
    EXPECT_EQ (check (writtenByTheFramework (juce::PropertiesFile::storeAsCompressedBinary)), Verdict::binaryForm);

    // A compressed file whose one value inflates to 64 MiB of zeros, in 64 KiB.
    juce::MemoryOutputStream bomb;
    bomb.write ("CPRP", 4);
    {
        juce::GZIPCompressorOutputStream zipped (bomb, 9);
        zipped.writeInt (1);
        zipped.writeString ("filterState");
        const std::string zeros (1 << 20, '\0');
        for (int i = 0; i < 64; ++i)
            zipped.write (zeros.data(), zeros.size());
    }
    ASSERT_LT (bomb.getDataSize(), 256u * 1024u);
    EXPECT_EQ (SettingsFileCheck::check (bomb.getData(), bomb.getDataSize()), Verdict::binaryForm);
}

TEST (SettingsFileCheck, CapsAreWrittenAsNumbers)
{
    EXPECT_EQ (check (ofLength (262144)), Verdict::acceptable);
    EXPECT_EQ (check (ofLength (262145)), Verdict::tooLarge);

    EXPECT_EQ (check (nestedLevels (16)), Verdict::acceptable);
    EXPECT_EQ (check (nestedLevels (17)), Verdict::tooDeep);

    EXPECT_EQ (check (withAttributes (4096)), Verdict::acceptable);
    EXPECT_EQ (check (withAttributes (4097)), Verdict::tooManyAttributes);
}

TEST (SettingsFileCheck, HostileFilesAreRefused)
{
    std::string nested200k = declaration + "<PROPERTIES>";
    for (int i = 0; i < 200000; ++i)
        nested200k += "<a>";

    std::string deepUnderTheSizeCap = "<PROPERTIES>";
    for (int i = 0; i < 1000; ++i)
        deepUnderTheSizeCap += "<a>";

    const auto tail = []
    {
        const auto own = ownStateText();
        return own.substr (own.find ('.'));
    }();

    const struct
    {
        const char* name;
        std::string file;
        Verdict verdict;
    } cases[] = {
        // Each stopped the Standalone at every start.
        { "state claiming a negative size", properties (state ("-1" + tail)), Verdict::refusedState },
        { "state claiming 3,000,000,000 bytes", properties (state ("3000000000" + tail)), Verdict::refusedState },
        { "200,000 nested elements", nested200k, Verdict::tooLarge },
        { "1,000 nested elements", deepUnderTheSizeCap, Verdict::tooDeep },
        { "1,000 nested elements in the audio setup", nestedLevels (1000), Verdict::tooDeep },
        // Of our own devising.
        { "state claiming more than its text holds", properties (state ("9999" + tail)), Verdict::refusedState },
        { "state the state check refuses", properties (state (stateTextOf ("<!DOCTYPE x><PARAMETERS/>"))),
          Verdict::refusedState },
        { "state's name spelled with a reference",
          properties ("  <VALUE name=\"filter&#83;tate\" val=\"-1" + tail + "\"/>\n"), Verdict::refusedState },
        { "second value of the state hostile",
          properties ("  <VALUE name=\"filterState\" val=\"" + ownStateText() + "\" val=\"-1.\"/>\n"),
          Verdict::refusedState },
        { "state without a value", properties ("  <VALUE name=\"filterState\"/>\n"), Verdict::refusedState },
        // The framework matches tag names whatever their case.
        { "state in a lower-case element", properties ("  <value name=\"filterState\" val=\"-1.\"/>\n"),
          Verdict::refusedState },
        { "state in a mixed-case element", properties ("  <VaLUE name=\"filterState\" val=\"-1.\"/>\n"),
          Verdict::refusedState },
        { "state as an element", properties ("  <VALUE name=\"filterState\"><x/></VALUE>\n"), Verdict::refusedState },
        { "sample rate with a long exponent",
          properties (audioSetup ("").replace (audioSetup ("").find ("48000.0"), 7, "1e99999999999")),
          Verdict::refusedSampleRate },
        { "negative sample rate", properties (audioSetup ("").replace (audioSetup ("").find ("48000.0"), 7, "-48000")),
          Verdict::refusedSampleRate },
        { "empty sample rate", properties (audioSetup ("").replace (audioSetup ("").find ("48000.0"), 7, "")),
          Verdict::refusedSampleRate },
        // The framework parses a value that reads as XML: the audio setup when the window opens,
        // every value when it saves the file.
        { "audio setup as text, 20,000 levels deep",
          properties ("  <VALUE name=\"audioSetup\" val=\"" +
                      []
                      {
                          std::string levels;
                          for (int i = 0; i < 20000; ++i)
                              levels += "&lt;a&gt;";
                          return levels;
                      }()
                      + "\"/>\n"),
          Verdict::xmlInValue },
        { "entity bomb in a value",
          properties ("  <VALUE name=\"lastStateFile\" val=\"&lt;!DOCTYPE x [&lt;!ENTITY a "
                      "&quot;&amp;a;&amp;a;&quot;&gt;]&gt;&lt;a&gt;&amp;a;&lt;/a&gt;\"/>\n"),
          Verdict::xmlInValue },
        { "XML after white space in a value", properties ("  <VALUE name=\"windowX\" val=\"&#10; &#9;&lt;a/&gt;\"/>\n"),
          Verdict::xmlInValue },
        { "entity bomb", "<!DOCTYPE x [ <!ENTITY a \"&a;&a;\"> ]><PROPERTIES a=\"&a;\"/>", Verdict::notWriterXml },
        { "undeclared entity", properties ("  <VALUE name=\"windowX\" val=\"&nbsp;\"/>\n"), Verdict::notWriterXml },
        { "processing instruction after the start", properties ("  <?x?>\n"), Verdict::notWriterXml },
        { "comment", properties ("  <!-- x -->\n"), Verdict::notWriterXml },
        { "text between elements", properties ("  text\n"), Verdict::notWriterXml },
        { "byte outside ASCII", properties ("  <VALUE name=\"lastStateFile\" val=\"\xc3\xa9\"/>\n"),
          Verdict::notWriterXml },
        { "ends inside a UTF-8 character", declaration + "<PROPERTIES a=\"\xe2", Verdict::notWriterXml },
        { "reference with eight digits", properties ("  <VALUE name=\"windowX\" val=\"&#00000049;\"/>\n"),
          Verdict::notWriterXml },
        { "reference to U+0000", properties ("  <VALUE name=\"windowX\" val=\"&#0;\"/>\n"), Verdict::notWriterXml },
        { "single quotes", properties ("  <VALUE name='windowX' val='1'/>\n"), Verdict::notWriterXml },
        { "closing tag of another element", properties ("  <VALUE name=\"x\"><a></b></VALUE>\n"),
          Verdict::notWriterXml },
        { "root never closed", declaration + "<PROPERTIES>", Verdict::notWriterXml },
        { "second root", properties ("") + "<PROPERTIES/>", Verdict::notWriterXml },
        { "JSON", "{\"filterState\": \"-1.\"}", Verdict::notWriterXml },
    };
    for (const auto& c : cases)
        EXPECT_EQ (check (c.file), c.verdict) << c.name;
}

// libFuzzer target: arbitrary bytes as the Standalone's settings file. What SettingsFileCheck
// refuses is never read (the Standalone moves it aside); what it takes goes through the
// framework's PropertiesFile from a real file, then is read as the Standalone's window and the
// audio device manager read it: the saved state decoded and restored, the audio setup's XML parsed
// again and its numbers and channel masks read, the window's place; and every value is parsed as
// saving the file parses it. None of it may crash, overflow
// the stack, allocate beyond the file's own size, or leave a parameter non-finite or out of range.
#include "common/PrivateTempFolder.h"
#include "fuzz/FuzzTarget.h"
#include "processor/SettingsFileCheck.h"
#include "processor/StateText.h"
#include "processor/VerantoAudioProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <cstdint>

using namespace veranto;
using fuzz::check;

namespace
{
VerantoAudioProcessor* processor = nullptr;
juce::File* settingsFile = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = fuzz::startProcessor();
    const auto folder = test::privateTempFolder ("veranto-fuzz-settings");
    folder.createDirectory();
    settingsFile = new juce::File (folder.getChildFile ("ORU Veranto.settings"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (SettingsFileCheck::check (data, size) != SettingsFileCheck::Verdict::acceptable)
        return 0;

    check (settingsFile->replaceWithData (data, size), "the file is written");
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    juce::PropertiesFile settings (*settingsFile, options);

    // StandalonePluginHolder::reloadPluginState.
    juce::MemoryBlock state;
    if (state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > 0)
    {
        check (state.getSize() <= StateText::maxBlockBytes, "the saved state is no larger than its text allows");
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    // StandalonePluginHolder::reloadAudioDeviceState and AudioDeviceManager::initialiseFromXML.
    if (auto setup = settings.getXmlValue ("audioSetup"))
    {
        juce::ignoreUnused (setup->getStringAttribute ("deviceType"),
                            setup->getStringAttribute ("audioOutputDeviceName"),
                            setup->getIntAttribute ("audioDeviceBufferSize", 512));
        check (std::isfinite (setup->getDoubleAttribute ("audioDeviceRate", 48000.0)),
               "the sample rate reads as a number");
        juce::BigInteger inputs, outputs;
        inputs.parseString (setup->getStringAttribute ("audioDeviceInChans", "11"), 2);
        outputs.parseString (setup->getStringAttribute ("audioDeviceOutChans", "11"), 2);
        for (auto* input : setup->getChildWithTagNameIterator ("MIDIINPUT"))
            juce::ignoreUnused (input->getStringAttribute ("name"), input->getStringAttribute ("identifier"));
    }

    // What saving the file does with every value (PropertiesFile::saveAsXml stores one that reads
    // as XML as an element).
    for (const auto& value : settings.getAllProperties().getAllValues())
        juce::ignoreUnused (juce::parseXML (value));

    // The window's place and the input muting.
    juce::ignoreUnused (settings.getIntValue ("windowX", -100), settings.getIntValue ("windowY", -100),
                        settings.getBoolValue ("shouldMuteInput", true), settings.getValue ("lastStateFile"));

    fuzz::checkParameters (*processor);
    return 0;
}

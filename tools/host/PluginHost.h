#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace veranto
{
// Loads the built VST3 bundle the way a DAW does: through JUCE's VST3 hosting.
class PluginHost
{
public:
    // Returns null and sets error when the bundle cannot be scanned or instantiated.
    static std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                            juce::String& error);

    static std::unique_ptr<juce::PluginDescription> describe (const juce::File& bundle, juce::String& error);

    // The LV2 build, found by its URI in the folder holding its bundle (as LV2_PATH would).
    // Only where LV2 hosting is compiled in (Linux); elsewhere it returns null with an error.
    static std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, const juce::String& uri,
                                                               double sampleRate, int blockSize, juce::String& error);

    // Runs the message loop for a while, so that asynchronous notifications (latency, parameter
    // changes) posted by the plug-in reach the host.
    static void pumpMessages (int milliseconds);
};
} // namespace veranto

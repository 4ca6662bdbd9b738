/*
 * Loads a VST3 bundle through PluginHost, sets a mono or stereo layout, applies "ID=VALUE"
 * settings and keeps the instance in a Session, so the header exposes no framework type. The
 * constructor runs in a fixed order: load, set the layout, prepare, set the parameters, play one
 * silent block, then release and prepare again. Any failure on the way stores a message in error
 * and returns before session->plugin is set, so isLoaded() reports false. process() wraps the
 * caller's channel pointers and runs processBlock in place, so callers must check isLoaded()
 * first.
 */
#include "HostedPlugin.h"

#include "ParameterSettings.h"
#include "PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace veranto
{
struct HostedPlugin::Session
{
    juce::ScopedJuceInitialiser_GUI framework; // first in, last out
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer midi;
    int channels = 0;
};

HostedPlugin::HostedPlugin (const std::string& bundlePath, double sampleRate, int blockSize, int channels,
                            const std::vector<std::string>& settings)
    : session (std::make_unique<Session>())
{
    juce::String loadError;
    // A null result means the load failed, and loadError then holds the reason.
    auto plugin = PluginHost::load (juce::File (bundlePath), sampleRate, blockSize, loadError);
    if (plugin == nullptr)
    {
        error = loadError.toStdString();
        return;
    }

    // Any count other than 1 gives stereo: 2, and equally 3, both ask for a stereo layout.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin->setBusesLayout (layout))
    {
        error = "the plug-in refused a " + set.getDescription().toStdString() + " layout";
        return;
    }

    // The settings reach the plug-in with one silent block; preparing again then starts it at
    // them without ramps, as veranto-render does.
    plugin->prepareToPlay (sampleRate, blockSize);
    // Settings are applied in order, and the first bad one stops the rest; the local instance is
    // then destroyed on return.
    try
    {
        for (const auto& text : settings)
        {
            const auto setting = ParameterSettings::parse (juce::String (text));
            // An index past the parameter list throws the same Error, so unknown ids share the
            // parse-failure path.
            if (setting.index >= plugin->getParameters().size())
                throw ParameterSettings::Error { "the plug-in has no parameter " + setting.id };
            plugin->getParameters()[setting.index]->setValueNotifyingHost (setting.normalised);
        }
    }
    catch (const ParameterSettings::Error& e)
    {
        error = e.message.toStdString();
        return;
    }
    // The silent block has one channel per channel of the layout.
    juce::AudioBuffer<float> silence (set.size(), blockSize);
    silence.clear();
    plugin->processBlock (silence, session->midi);
    plugin->releaseResources();
    plugin->prepareToPlay (sampleRate, blockSize);

    // This is only reached after every step has passed, so each early return leaves
    // session->plugin null.
    session->channels = set.size();
    session->plugin = std::move (plugin);
}

HostedPlugin::~HostedPlugin()
{
    // Releasing here pairs with the constructor's last prepareToPlay; an instance that failed to
    // load has nothing to release.
    if (session->plugin != nullptr)
        session->plugin->releaseResources();
}

bool HostedPlugin::isLoaded() const noexcept { return session->plugin != nullptr; }

const std::string& HostedPlugin::getError() const noexcept { return error; }

void HostedPlugin::process (float* const* channels, int numSamples) noexcept
{
    // A view on the caller's memory: nothing is allocated or copied here.
    juce::AudioBuffer<float> block (channels, session->channels, numSamples);
    session->plugin->processBlock (block, session->midi);
}
} // namespace veranto

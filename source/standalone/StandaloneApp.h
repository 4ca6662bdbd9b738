#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

// The window needs the modules above first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace veranto
{
/** The Standalone program: the framework's own standalone application (the plug-in in a
    StandaloneFilterWindow, its audio setup, window position and state kept in the settings file),
    with one difference: before the framework reads the settings file, SettingsFileGuard checks
    it. A refused file is moved aside and the program starts with its defaults; one line on stderr
    and a message over the window say where the old file went.

    Built only into the Standalone (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1 there), never into the
    shared code.
*/
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String&) override;

    void initialise (const juce::String&) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
#if JUCE_MAJOR_VERSION >= 8
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder; // with no display only
#endif
};
} // namespace veranto

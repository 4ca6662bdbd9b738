#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

// The window needs the modules above first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace veranto
{
/** The Standalone program: the framework's own standalone application, except that
    SettingsFileGuard checks the settings file before the framework reads it; a refused file is
    moved aside and the program starts with its defaults, saying where the old file went. Built
    only into the Standalone, never into the shared code.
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

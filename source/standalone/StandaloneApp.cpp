/*
 * Runs the framework's standalone application with one step added: initialise() has
 * SettingsFileGuard check the settings file before anything reads it. It then builds the window,
 * or on framework 8 and later with no display a windowless plug-in holder, and gives it either the
 * file-backed user settings or an empty PropertySet. A refusal goes to stderr and, when there is a
 * window, to an alert. The constructor must set the storage parameters first, since initialise()
 * takes the file's path from them.
 */
#include "standalone/StandaloneApp.h"

#include "processor/SettingsFileGuard.h"

#include <iostream>

namespace veranto
{
// As the framework's own standalone application sets up its settings file.
StandaloneApp::StandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#else
    options.folderName = "";
#endif
    appProperties.setStorageParameters (options);
}

const juce::String StandaloneApp::getApplicationName() { return juce::CharPointer_UTF8 (JucePlugin_Name); }
const juce::String StandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }
bool StandaloneApp::moreThanOneInstanceAllowed() { return true; }
void StandaloneApp::anotherInstanceStarted (const juce::String&) {}

void StandaloneApp::initialise (const juce::String&)
{
    // Before anything makes the framework read the file (getUserSettings() does).
    const auto settingsFile = appProperties.getStorageParameters().getDefaultFile();
    const auto outcome = SettingsFileGuard::checkAndSetAside (settingsFile, juce::Time::getCurrentTime());
    if (outcome.refused)
        std::cerr << getApplicationName() << ": " << outcome.summary (settingsFile) << std::endl;

    // A refused file that is still in its place is never opened: this run keeps its settings in
    // memory only.
    juce::PropertySet* settings = nullptr;
    bool ownSettings = false;
    if (outcome.fileMayBeOpened)
        settings = appProperties.getUserSettings();
    else
    {
        // With ownSettings true the window or holder takes ownership of this PropertySet and
        // deletes it.
        settings = new juce::PropertySet();
        ownSettings = true;
    }

#if JUCE_MAJOR_VERSION >= 8
    // No display: the framework's application plays without a window.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        // Returning here skips the alert, so without a display a refusal shows only on stderr.
        pluginHolder = std::make_unique<juce::StandalonePluginHolder> (settings, ownSettings);
        return;
    }
#endif

    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), settings,
        ownSettings);
    mainWindow->setVisible (true);

    if (outcome.refused)
    {
        auto message = "The settings file could not be read ("
                       + juce::String (SettingsFileCheck::describe (outcome.verdict)) + ").\n\n";
        // A default File means nothing was moved; the second line appears only when the file also
        // stays unopened.
        if (outcome.setAsideAs != juce::File())
            message << "It was moved to:\n" << outcome.setAsideAs.getFullPathName() << "\n\n";
        else if (! outcome.fileMayBeOpened)
            message << "It could not be moved aside, so the settings of this session will not be saved.\n\n";
        message << "The program started with its default settings.";

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle (getApplicationName() + ": settings file set aside")
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (mainWindow.get()),
                                      nullptr);
    }
}

void StandaloneApp::shutdown()
{
#if JUCE_MAJOR_VERSION >= 8
    pluginHolder = nullptr;
#endif
    // The holder and the window go first, then appProperties writes any pending change.
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();
#if JUCE_MAJOR_VERSION >= 8
    if (pluginHolder != nullptr)
        pluginHolder->savePluginState();
#endif

    // When modal components were open they are cancelled and the quit is tried again 100 ms later,
    // which saves the plug-in state once more; otherwise the application quits now.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100,
                                     []
                                     {
                                         // The instance is checked because the application may
                                         // already be gone when the timer fires.
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
    }
    else
    {
        quit();
    }
}
} // namespace veranto

// The framework's Standalone entry point creates the application through this.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new veranto::StandaloneApp(); }

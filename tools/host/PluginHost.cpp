/*
 * Loads the plug-in under test through the framework's own hosting: VST3 by scanning a bundle, LV2
 * by URI within the folder that holds the bundle. Both loaders report failure by returning null
 * and filling error. describe is the VST3 scan step, and load builds on it. The LV2 path first
 * refuses when an installed bundle with the same URI would be picked instead. pumpMessages runs
 * the message loop so that the plug-in's queued notifications arrive.
 */
#include "PluginHost.h"

namespace veranto
{
namespace
{
// JUCE 7 hosts on Windows take the module file itself, not the bundle folder around it.
juce::File moduleToScan (const juce::File& bundle)
{
#if JUCE_WINDOWS
    // On Windows a bundle folder becomes the module inside it: "X.vst3" turns into
    // "X.vst3/Contents/x86_64-win/X.vst3". A plain file, or any other platform, passes through
    // unchanged.
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
#endif
    return bundle;
}
} // namespace

std::unique_ptr<juce::PluginDescription> PluginHost::describe (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "plug-in bundle not found: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The scan fills types with every plug-in the module declares; only the first is used below.
    format.findAllTypesForFile (types, moduleToScan (bundle).getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // A copy is returned because types owns its entries and deletes them when it goes out of
    // scope.
    return std::make_unique<juce::PluginDescription> (*types.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                             juce::String& error)
{
    auto description = describe (bundle, error);
    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    // The framework can fail without setting error; this message ensures that a null return from
    // load comes with text.
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in could not be instantiated";
    return instance;
}

#if JUCE_PLUGINHOST_LV2
namespace
{
// The framework's LV2 host loads every bundle in its default folders before the ones it is
// given, and of two bundles with one URI keeps the first: an installed copy would be hosted in
// place of the build under test. Returns such a copy's folder, or nothing.
juce::File findShadowingCopy (const juce::File& bundle, const juce::String& uri)
{
    const juce::File home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Only these three folders are searched, one level deep, for *.lv2 folders whose manifest
    // names the URI in angle brackets; the bundle under test itself is skipped.
    for (const auto& folder :
         { home.getChildFile (".lv2"), juce::File ("/usr/local/lib/lv2"), juce::File ("/usr/lib/lv2") })
        for (const auto& other : folder.findChildFiles (juce::File::findDirectories, false, "*.lv2"))
            if (other != bundle && other.getChildFile ("manifest.ttl").loadFileAsString().contains ("<" + uri + ">"))
                return other;
    return {};
}
} // namespace
#endif

std::unique_ptr<juce::AudioPluginInstance> PluginHost::loadLv2 (const juce::File& bundle, const juce::String& uri,
                                                                double sampleRate, int blockSize, juce::String& error)
{
#if JUCE_PLUGINHOST_LV2
    if (! bundle.isDirectory())
    {
        error = "LV2 bundle not found: " + bundle.getFullPathName();
        return nullptr;
    }
    // Loading stops here rather than hosting the wrong build; the message names both folders.
    if (const auto other = findShadowingCopy (bundle, uri); other != juce::File())
    {
        error = "another copy of " + uri + " is installed in " + other.getFullPathName()
                + "; it would be hosted in place of " + bundle.getFullPathName();
        return nullptr;
    }

    juce::LV2PluginFormat format;
    // Only the bundle's parent folder is searched, so any sibling bundles there are visible too;
    // the plug-in is then picked by URI.
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    juce::OwnedArray<juce::PluginDescription> types;
    // For LV2 the identifier passed is the URI, not a file path.
    format.findAllTypesForFile (types, uri);
    if (types.isEmpty())
    {
        error = "no LV2 plug-in " + uri + " in " + bundle.getParentDirectory().getFullPathName();
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr && error.isEmpty())
        error = "the LV2 plug-in could not be instantiated";
    return instance;
#else
    // Without LV2 hosting the arguments go unused, and every call fails with this message.
    juce::ignoreUnused (bundle, uri, sampleRate, blockSize);
    error = "this host was built without LV2 support";
    return nullptr;
#endif
}

void PluginHost::pumpMessages (int milliseconds)
{
    // Nothing is run if no MessageManager exists yet, so none is created here; otherwise the loop
    // runs for up to the given milliseconds.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (milliseconds);
}
} // namespace veranto

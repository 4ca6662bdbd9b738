#include "PluginHost.h"

namespace
{
// JUCE 7 hosts on Windows take the module file itself, not the bundle folder around it.
juce::File moduleToScan (const juce::File& bundle)
{
#if JUCE_WINDOWS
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
    format.findAllTypesForFile (types, moduleToScan (bundle).getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    return std::make_unique<juce::PluginDescription> (*types.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const juce::File& bundle, double sampleRate,
                                                             int blockSize, juce::String& error)
{
    auto description = describe (bundle, error);
    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in could not be instantiated";
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::loadLv2 (const juce::File& bundle, const juce::String& uri,
                                                                double sampleRate, int blockSize, juce::String& error)
{
#if JUCE_PLUGINHOST_LV2
    if (! bundle.isDirectory())
    {
        error = "LV2 bundle not found: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    juce::OwnedArray<juce::PluginDescription> types;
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
    juce::ignoreUnused (bundle, uri, sampleRate, blockSize);
    error = "this host was built without LV2 support";
    return nullptr;
#endif
}

void PluginHost::pumpMessages (int milliseconds)
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (milliseconds);
}

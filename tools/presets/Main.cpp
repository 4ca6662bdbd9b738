// veranto-presets: writes the factory presets as VST3 preset files (.vstpreset) through the built
// VST3, as a host's preset browser saves them, and checks each one by loading it into a fresh
// instance and reading back all twelve parameter values.
#include "ParameterSettings.h"
#include "PluginHost.h"
#include "ToolMain.h"

#include <cstdio>

namespace
{
constexpr const char* usage =
    "usage: veranto-presets --out FOLDER [--plugin BUNDLE.vst3] [--definitions FILE.json]\n"
    "  Writes one .vstpreset file per preset defined in FILE.json (name and ID: VALUE settings;\n"
    "  unnamed parameters keep their defaults) and checks each through a fresh instance.\n";

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float valueTolerance = 1.0e-6f;

struct Preset
{
    juce::String name;
    std::vector<ParameterSettings::Setting> settings;
};

std::vector<Preset> readDefinitions (const juce::File& file)
{
    const auto json = juce::JSON::parse (file.loadFileAsString());
    const auto* list = json["presets"].getArray();
    if (list == nullptr)
        ToolMain::fail ("no \"presets\" list in " + file.getFullPathName());

    std::vector<Preset> presets;
    for (const auto& entry : *list)
    {
        Preset preset { entry["name"].toString(), {} };
        // A preset's name is its file's name: keep it to characters every file system takes.
        if (preset.name.isEmpty() || preset.name != juce::File::createLegalFileName (preset.name))
            ToolMain::fail ("preset name \"" + preset.name + "\" cannot be a file name");

        if (auto* settings = entry["settings"].getDynamicObject())
            for (const auto& property : settings->getProperties())
            {
                try
                {
                    preset.settings.push_back (ParameterSettings::resolve (property.name.toString(), property.value.toString()));
                }
                catch (const ParameterSettings::Error& e)
                {
                    ToolMain::fail (preset.name + ": " + e.message);
                }
            }
        presets.push_back (std::move (preset));
    }
    return presets;
}

// The plug-in's preset data, through the framework's VST3 hosting (a .vstpreset file's bytes).
struct PresetAccess : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override
    {
        if (toLoad != nullptr)
            loaded = client.setPreset (*toLoad);
        else
            saved = client.getPreset();
    }

    const juce::MemoryBlock* toLoad = nullptr;
    bool loaded = false;
    juce::MemoryBlock saved;
};

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle)
{
    juce::String error;
    auto plugin = PluginHost::load (bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        ToolMain::fail (error);
    if (plugin->getParameters().size() < ParameterSettings::getIds().size())
        ToolMain::fail (bundle.getFullPathName() + " is not this plug-in");
    return plugin;
}

// The plug-in's own parameters' values (0..1), in host order.
std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (int i = 0; i < ParameterSettings::getIds().size(); ++i)
        values.push_back (plugin.getParameters()[i]->getValue());
    return values;
}

// The values a fresh instance holds once it has loaded the preset file. The host's parameter
// objects learn of a loaded preset only through a state round trip, as after a project load.
std::vector<float> loadBack (const juce::File& bundle, const juce::MemoryBlock& file)
{
    auto plugin = load (bundle);
    PresetAccess access;
    access.toLoad = &file;
    plugin->getExtensions (access);
    if (! access.loaded)
        ToolMain::fail ("the plug-in refused the preset data", ToolMain::failureStatus);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    PluginHost::pumpMessages (50);
    return parameterValues (*plugin);
}

void writePreset (const juce::File& bundle, const Preset& preset, const juce::File& folder)
{
    auto plugin = load (bundle);
    for (const auto& s : preset.settings)
        plugin->getParameters()[s.index]->setValueNotifyingHost (s.normalised);
    PluginHost::pumpMessages (50);

    const auto expected = parameterValues (*plugin);

    PresetAccess access;
    plugin->getExtensions (access);
    if (access.saved.isEmpty())
        ToolMain::fail (preset.name + ": the plug-in gave no preset data", ToolMain::failureStatus);

    const auto file = folder.getChildFile (preset.name + ".vstpreset");
    if (! file.replaceWithData (access.saved.getData(), access.saved.getSize()))
        ToolMain::fail ("cannot write " + file.getFullPathName(), ToolMain::failureStatus);

    juce::MemoryBlock written;
    file.loadFileAsData (written);
    const auto values = loadBack (bundle, written);
    const auto ids = ParameterSettings::getIds();
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::abs (values[i] - expected[i]) > valueTolerance)
            ToolMain::fail (preset.name + ": " + ids[(int) i] + " reads back as " + juce::String (values[i])
                                             + ", written as " + juce::String (expected[i]), ToolMain::failureStatus);

    std::printf ("%-22s %s (%d values read back)\n", preset.name.toRawUTF8(), file.getFileName().toRawUTF8(),
                 (int) values.size());
}

int run (const juce::ArgumentList& args)
{
    juce::File bundle (VERANTO_DEFAULT_VST3_BUNDLE), definitions (VERANTO_DEFAULT_PRESET_DEFINITIONS), out;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 0; i < args.size(); ++i)
    {
        const auto option = args[i].text;
        if (option == "--plugin")
            bundle = cwd.getChildFile (ToolMain::valueAfter (args, i));
        else if (option == "--definitions")
            definitions = cwd.getChildFile (ToolMain::valueAfter (args, i));
        else if (option == "--out")
            out = cwd.getChildFile (ToolMain::valueAfter (args, i));
        else
            ToolMain::fail ("unknown option \"" + option + "\"");
    }
    if (out == juce::File())
        ToolMain::fail ("--out FOLDER is required");
    if (! definitions.existsAsFile())
        ToolMain::fail ("no preset definitions at " + definitions.getFullPathName());
    if (! out.createDirectory())
        ToolMain::fail ("cannot create " + out.getFullPathName());

    for (const auto& preset : readDefinitions (definitions))
        writePreset (bundle, preset, out);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    return ToolMain::run (argc, argv, "veranto-presets", usage, run);
}

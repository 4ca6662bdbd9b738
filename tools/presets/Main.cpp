// veranto-presets: writes the factory presets as VST3 preset files (.vstpreset) through the built
// VST3, as a host's preset browser saves them, and checks each one by loading it into a fresh
// instance and reading back every parameter value. With --print it loads one preset file
// into a fresh instance and prints what the plug-in then holds, so that a test can compare a
// written file with its definition without going through this tool's own reading of it.
#include "ParameterSettings.h"
#include "PluginHost.h"
#include "StrictJson.h"
#include "ToolMain.h"

#include <algorithm>
#include <cstdio>

using namespace veranto;

namespace
{
// Passed to ToolMain::run with the tool's name. Its three forms match the order in which run
// checks its options: --host-view first, then --print, then --out.
constexpr const char* usage =
    "usage: veranto-presets --out FOLDER [--plugin BUNDLE.vst3] [--definitions FILE.json]\n"
    "       veranto-presets --print FILE.vstpreset [--plugin BUNDLE.vst3]\n"
    "  Writes one .vstpreset file per preset defined in FILE.json (name and ID: VALUE settings;\n"
    "  unnamed parameters keep their defaults) and checks each through a fresh instance.\n"
    "  --print loads FILE into a fresh instance and prints one line per parameter, in host order:\n"
    "  ID, name, value (0..1) and the plug-in's text for it, separated by tabs.\n"
    "       veranto-presets --host-view [--plugin BUNDLE.vst3]\n"
    "  Prints what a host sees of the plug-in: every hosted parameter (group, name, steps, default,\n"
    "  its text at eleven points and each text read back) and the state at the defaults, so that a\n"
    "  change meant to leave the host's view alone can be compared before and after.\n";

// Every instance the tool opens is loaded through PluginHost::load with this sample rate and
// blockSize, whether it writes, reads back or prints.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The largest difference allowed, on the 0..1 scale, between a parameter's value before saving and
// its value read back from the written file; writePreset compares every parameter against it.
constexpr float valueTolerance = 1.0e-6f;

// One entry of the definitions file. Its name becomes the file's name (name + ".vstpreset"), and
// its settings are applied in order to a fresh instance before saving.
struct Preset
{
    juce::String name;
    std::vector<ParameterSettings::Setting> settings;
};

// The definitions file, strictly: a misspelled key, a value of the wrong type or a repeated
// preset would otherwise give a preset that differs from its definition without a word.
class Definitions
{
public:
    explicit Definitions (const juce::File& fileIn)
        : file (fileIn)
    {
    }

    // Any problem found here ends the tool through fail, so a returned list has been checked in
    // full. For example, {"presets": [{"name": "Warm", "settings": {}}]} yields one Preset named
    // Warm, with every parameter left at its default.
    std::vector<Preset> read() const
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            fail (0, "cannot be read");

        StrictJson::Value root;
        try
        {
            // An empty file is handed over as an empty string instead of being built from the
            // block's data pointer, and the parser then reports its end-of-text error.
            root = StrictJson::parse (bytes.isEmpty()
                                          ? std::string()
                                          : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()));
        }
        catch (const StrictJson::Error& e)
        {
            // The parser counts lines itself, so the message points at the line in the definitions
            // file.
            fail (e.line, e.message);
        }

        // The top level must be an object whose only key is "presets", and that key must hold a
        // list.
        const auto& list = member (root, "presets", StrictJson::Value::Type::array, { "presets" });
        if (list.items.empty())
            fail (list.line, "the \"presets\" list is empty");

        std::vector<Preset> presets;
        juce::StringArray names;
        for (const auto& entry : list.items)
        {
            // Each entry must be an object with the keys "name" and "settings" and no others; both
            // are required.
            const auto& name = member (entry, "name", StrictJson::Value::Type::string, { "name", "settings" });
            Preset preset { juce::String::fromUTF8 (name.text.data(), (int) name.text.size()), {} };
            // A preset's name is its file's name: keep it to characters every file system takes,
            // and unique where case does not count.
            if (preset.name.isEmpty() || preset.name != juce::File::createLegalFileName (preset.name))
                fail (name.line, "preset name " + StrictJson::quoted (name.text) + " cannot be a file name");
            // The second argument makes the search ignore case, so "Warm" and "warm" count as the
            // same name, as they would as file names on a file system that ignores case.
            if (names.contains (preset.name, true))
                fail (name.line, "preset name " + StrictJson::quoted (name.text) + " is used twice");
            names.add (preset.name);

            // An empty settings object is allowed and leaves every parameter at its default.
            const auto& settings = member (entry, "settings", StrictJson::Value::Type::object, { "name", "settings" });
            // Settings keep the order of the file's keys. The parser has already refused a key
            // that appears twice.
            for (const auto& [key, value] : settings.members)
                preset.settings.push_back (setting (preset.name, key, value));
            presets.push_back (std::move (preset));
        }
        return presets;
    }

private:
    [[noreturn]] void fail (int line, const std::string& what) const
    {
        auto where = file.getFileName();
        if (line > 0)
            where << ":" << line;
        ToolMain::fail (where + ": " + juce::String (what));
    }

    // The member `key` of an object whose keys must all be among `known`, of the given type.
    const StrictJson::Value& member (const StrictJson::Value& object, const std::string& key,
                                     StrictJson::Value::Type type, std::initializer_list<const char*> known) const
    {
        // For known = { "name", "settings" } this builds "name", "settings" (each in quotes,
        // separated by a comma) for the error messages.
        std::string expected;
        for (const auto* k : known)
            expected += (expected.empty() ? "" : ", ") + StrictJson::quoted (k);
        // Checked first, so that a list or a number standing where an object belongs is reported
        // by its type rather than as a missing key.
        if (object.type != StrictJson::Value::Type::object)
            fail (object.line, std::string ("expected an object with ") + expected + ", found " + object.typeName());

        const StrictJson::Value* found = nullptr;
        for (const auto& [name, value] : object.members)
        {
            // Every key is checked against known, not only the one asked for, so a misspelled key
            // beside a correct one still fails.
            if (std::find_if (known.begin(), known.end(), [&name] (const char* k) { return name == k; }) == known.end())
                fail (value.line, "unknown key " + StrictJson::quoted (name) + " (expected " + expected + ")");
            if (name == key)
                found = &value;
        }
        if (found == nullptr)
            fail (object.line, "missing key " + StrictJson::quoted (key));
        if (found->type != type)
        {
            // A bare Value of the wanted type is built only to borrow typeName's wording, giving
            // messages like "settings" must be an object, not a list.
            StrictJson::Value wanted;
            wanted.type = type;
            fail (found->line,
                  StrictJson::quoted (key) + " must be " + wanted.typeName() + ", not " + found->typeName());
        }
        return *found;
    }

    // A parameter's value: a number in its unit, or for the choices and the switch a name or index.
    ParameterSettings::Setting setting (const juce::String& preset, const std::string& key,
                                        const StrictJson::Value& value) const
    {
        const auto id = juce::String::fromUTF8 (key.data(), (int) key.size());
        const bool isText = value.type == StrictJson::Value::Type::string;
        // Booleans, null, lists and objects are refused here. Numbers and text both reach resolve
        // as their source text, because the parser keeps a number as the characters it read.
        if (value.type != StrictJson::Value::Type::number && ! isText)
            fail (value.line, preset.toStdString() + ": " + StrictJson::quoted (key)
                                  + " must be a number or a choice's name, not " + value.typeName());
        try
        {
            // Text is refused for a known ID whose parameter does not take names. An ID that is
            // not in the list is left to resolve to report.
            if (isText && ParameterSettings::getIds().contains (id) && ! ParameterSettings::takesNames (id))
                fail (value.line,
                      preset.toStdString() + ": " + StrictJson::quoted (key) + " must be a number, not text");
            return ParameterSettings::resolve (id, juce::String::fromUTF8 (value.text.data(), (int) value.text.size()));
        }
        catch (const ParameterSettings::Error& e)
        {
            // Errors from resolve are prefixed with the preset's name, so the message shows which
            // preset the setting belongs to.
            fail (value.line, preset.toStdString() + ": " + e.message.toStdString());
        }
    }

    juce::File file;
};

// The plug-in's preset data, through the framework's VST3 hosting (a .vstpreset file's bytes).
struct PresetAccess : juce::ExtensionsVisitor
{
    // With toLoad set, this loads those bytes and records whether the client took them; otherwise
    // it copies the client's current preset into saved. If getExtensions never calls it, loaded
    // stays false and saved stays empty, and both callers treat that as a failure.
    void visitVST3Client (const VST3Client& client) override
    {
        if (toLoad != nullptr)
            loaded = client.setPreset (*toLoad);
        else
            saved = client.getPreset();
    }

    // Not owned: the block it points to must outlive the getExtensions call that reads it.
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
    // The tool reaches the plug-in's parameters by position, for the first getIds().size() of
    // them, so an instance with fewer parameters is refused here before any of those indices is
    // used.
    if (plugin->getParameters().size() < ParameterSettings::getIds().size())
        ToolMain::fail (bundle.getFullPathName() + " is not this plug-in");
    return plugin;
}

// The plug-in's own parameters' values (0..1), in host order.
std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    // Parameters are matched to IDs by position; any further parameters the host shows beyond the
    // count of IDs are skipped.
    for (int i = 0; i < ParameterSettings::getIds().size(); ++i)
        values.push_back (plugin.getParameters()[i]->getValue());
    return values;
}

// A fresh instance that has loaded the preset file. The host's parameter objects learn of a
// loaded preset only through a state round trip, as after a project load.
std::unique_ptr<juce::AudioPluginInstance> loadPreset (const juce::File& bundle, const juce::MemoryBlock& file)
{
    auto plugin = load (bundle);
    PresetAccess access;
    access.toLoad = &file;
    plugin->getExtensions (access);
    if (! access.loaded)
        ToolMain::fail ("the plug-in refused the preset data", ToolMain::failureStatus);

    // The state is saved and restored at once so that the host's parameter objects pick up the
    // preset's values. The message pump that follows runs before any value is read.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    PluginHost::pumpMessages (50);
    return plugin;
}

// Each call loads its own instance, so the values it returns come only from the file's bytes and
// not from the instance that wrote them.
std::vector<float> loadBack (const juce::File& bundle, const juce::MemoryBlock& file)
{
    return parameterValues (*loadPreset (bundle, file));
}

void printPreset (const juce::File& bundle, const juce::File& file)
{
    juce::MemoryBlock data;
    // existsAsFile makes a folder or a missing path fail with the same message as a file that
    // cannot be read.
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        ToolMain::fail ("cannot read " + file.getFullPathName());

    const auto plugin = loadPreset (bundle, data);
    const auto ids = ParameterSettings::getIds();
    for (int i = 0; i < ids.size(); ++i)
    {
        const auto* param = plugin->getParameters()[i];
        // %.9g prints enough significant digits to tell any two float values apart, so two
        // listings match only when the values are equal.
        std::printf ("%s\t%s\t%.9g\t%s\n", ids[i].toRawUTF8(), param->getName (100).toRawUTF8(),
                     (double) param->getValue(), param->getCurrentValueAsText().toRawUTF8());
    }
}

void writePreset (const juce::File& bundle, const Preset& preset, const juce::File& folder)
{
    auto plugin = load (bundle);
    for (const auto& s : preset.settings)
        plugin->getParameters()[s.index]->setValueNotifyingHost (s.normalised);
    PluginHost::pumpMessages (50);

    // The expected values are read back from the parameters after the pump, so they are what the
    // plug-in holds, including defaults for parameters the preset does not name, rather than the
    // definition's numbers.
    const auto expected = parameterValues (*plugin);

    PresetAccess access;
    plugin->getExtensions (access);
    if (access.saved.isEmpty())
        ToolMain::fail (preset.name + ": the plug-in gave no preset data", ToolMain::failureStatus);

    const auto file = folder.getChildFile (preset.name + ".vstpreset");
    if (! file.replaceWithData (access.saved.getData(), access.saved.getSize()))
        ToolMain::fail ("cannot write " + file.getFullPathName(), ToolMain::failureStatus);

    // The file is read from disk instead of reusing saved, so the check covers the bytes that were
    // actually written.
    juce::MemoryBlock written;
    file.loadFileAsData (written);
    const auto values = loadBack (bundle, written);
    const auto ids = ParameterSettings::getIds();
    // Every parameter is compared, not only the ones set. The first difference above
    // valueTolerance ends the tool, naming the ID and both values.
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::abs (values[i] - expected[i]) > valueTolerance)
            ToolMain::fail (preset.name + ": " + ids[(int) i] + " reads back as " + juce::String (values[i])
                                + ", written as " + juce::String (expected[i]),
                            ToolMain::failureStatus);

    std::printf ("%-22s %s (%d values read back)\n", preset.name.toRawUTF8(), file.getFileName().toRawUTF8(),
                 (int) values.size());
}

// Joins the names of the groups that getGroupsForParameter returns for this parameter with "/".
// The const_cast is there only because that call takes a non-const pointer.
juce::String groupPath (const juce::AudioProcessorParameterGroup& tree, const juce::AudioProcessorParameter& param)
{
    juce::StringArray names;
    for (const auto* group : tree.getGroupsForParameter (const_cast<juce::AudioProcessorParameter*> (&param)))
        names.add (group->getName());
    return names.joinIntoString ("/");
}

void printHostView (const juce::File& bundle)
{
    auto plugin = load (bundle);
    const auto& tree = plugin->getParameterTree();
    // Covers every parameter the host sees, including any beyond the plug-in's own IDs. The ID
    // column is empty for a parameter that is not a HostedAudioProcessorParameter.
    for (auto* param : plugin->getParameters())
    {
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (param);
        std::printf ("%d\t%s\t%s\t%s\t%s\tsteps %d\tdiscrete %d\tboolean %d\tautomatable %d\tdefault %.9g\n",
                     param->getParameterIndex(), hosted != nullptr ? hosted->getParameterID().toRawUTF8() : "",
                     groupPath (tree, *param).toRawUTF8(), param->getName (100).toRawUTF8(),
                     param->getLabel().toRawUTF8(), param->getNumSteps(), (int) param->isDiscrete(),
                     (int) param->isBoolean(), (int) param->isAutomatable(), (double) param->getDefaultValue());
        // Eleven points, 0.0, 0.1 and so on up to 1.0. Each line holds the value, its text and the
        // value that text parses back to, so a change in either conversion shows up in the
        // listing.
        for (int point = 0; point <= 10; ++point)
        {
            const float value = (float) point / 10.0f;
            const auto text = param->getText (value, 100);
            std::printf ("\t%.9g\t%s\t%.9g\n", (double) value, text.toRawUTF8(),
                         (double) param->getValueForText (text));
        }
    }
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // The state is written in Base64 so that it stays on one tab-separated line.
    std::printf ("state\t%s\n", state.toBase64Encoding().toRawUTF8());
}

int run (const juce::ArgumentList& args)
{
    // The bundle and the definitions default to values fixed when the tool is built. Each option
    // replaces its value with a path taken relative to the working directory, and a repeated
    // option keeps its last value.
    juce::File bundle (VERANTO_DEFAULT_VST3_BUNDLE), definitions (VERANTO_DEFAULT_PRESET_DEFINITIONS), out, toPrint;
    bool hostView = false;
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
        else if (option == "--print")
            toPrint = cwd.getChildFile (ToolMain::valueAfter (args, i));
        else if (option == "--host-view")
            hostView = true;
        else
            ToolMain::fail ("unknown option \"" + option + "\"");
    }
    // --host-view wins over every other option; --out and --print are then ignored.
    if (hostView)
    {
        printHostView (bundle);
        return 0;
    }
    // A default-constructed File stands for "not given", which is how --print and --out are
    // detected.
    if (toPrint != juce::File())
    {
        if (out != juce::File())
            ToolMain::fail ("--print and --out do not go together");
        printPreset (bundle, toPrint);
        return 0;
    }
    if (out == juce::File())
        ToolMain::fail ("--out FOLDER is required");
    if (! definitions.existsAsFile())
        ToolMain::fail ("no preset definitions at " + definitions.getFullPathName());
    if (! out.createDirectory())
        ToolMain::fail ("cannot create " + out.getFullPathName());

    // Every definition is checked before the first preset is written.
    const auto presets = Definitions (definitions).read();
    // Presets are written in the file's order, and each one opens two fresh instances: one to save
    // and one to read back.
    for (const auto& preset : presets)
        writePreset (bundle, preset, out);
    return 0;
}
} // namespace

int main (int argc, char* argv[]) { return ToolMain::run (argc, argv, "veranto-presets", usage, run); }

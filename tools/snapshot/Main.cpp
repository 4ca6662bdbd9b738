// veranto-snapshot: renders the plug-in's editor to a PNG without a host, at a given width, front
// or back, with given parameter values, meter levels and, if asked, an offered update.
#include "ParameterSettings.h"
#include "editor/ExactlyEqual.h"
#include "editor/OruCanvas.h"
#include "editor/VerantoAudioProcessorEditor.h"
#include "processor/VerantoAudioProcessor.h"
#include "update/VelmorandVersionChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace
{
constexpr int exitBadInput = 2;
constexpr int exitFailure = 1;

// Enough timer ticks for the glow to settle (0.86^65 < 1e-4) and for the update logo to stand
// near the top of its pulse (65 x 0.12 rad = 2 pi + 1.52).
constexpr int settleTicks = 65;

// Nothing is ever sent here: the offered update comes from a fresh cache file.
constexpr const char* unusedEndpoint = "http://127.0.0.1:1";

struct Options
{
    juce::File output;
    int width = VerantoAudioProcessor::defaultEditorWidth;
    bool back = false;
    juce::StringArray settings; // "ID=VALUE", in command-line order
    OruCanvas::MeterValues meters;
    std::optional<juce::String> updateUrl;
};

void printUsage()
{
    std::printf (
        "usage: veranto-snapshot --out FILE.png [--width N] [--back] [--set ID=VALUE]...\n"
        "                        [--input-db DB] [--output-db DB] [--gr-db DB] [--input-clip] [--output-clip]\n"
        "                        [--update [URL]]\n"
        "  --width N     editor width, 480..1600 (height = 3/4 of it); default 650\n"
        "  --back        show the back of the panel\n"
        "  --set ID=V    parameter ID (IN_GAIN, HPF_STATE, ...); V in the parameter's unit, a choice label\n"
        "                or index, or on/off for BYPASS\n"
        "  --input-db, --output-db   meter levels in dB (default -100); --gr-db gain reduction (0 or less)\n"
        "  --update      offer an update (the logo glows red); URL defaults to https://velmorand.com/\n");
}

// Returns an error message, or nothing when the options were read.
std::optional<juce::String> parseArguments (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const bool hasNext = i + 1 < args.size();
        const auto next = hasNext ? args[i + 1] : juce::String();

        auto number = [&] (double& value) -> std::optional<juce::String>
        {
            if (! hasNext || ! ParameterSettings::parseStrictNumber (next, value))
                return option + " needs a number";
            ++i;
            return std::nullopt;
        };

        double value = 0.0;
        if (option == "--out")
        {
            if (! hasNext)
                return juce::String ("--out needs a file name");
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        }
        else if (option == "--width")
        {
            if (auto error = number (value))
                return error;
            if (! exactlyEqual (value, std::floor (value)) || value < VerantoAudioProcessor::minEditorWidth
                || value > VerantoAudioProcessor::maxEditorWidth)
                return juce::String ("--width must be a whole number from 480 to 1600");
            options.width = (int) value;
        }
        else if (option == "--back")
            options.back = true;
        else if (option == "--set")
        {
            if (! hasNext || ! next.containsChar ('='))
                return juce::String ("--set needs ID=VALUE");
            options.settings.add (args[++i]);
        }
        else if (option == "--input-db" || option == "--output-db" || option == "--gr-db")
        {
            if (auto error = number (value))
                return error;
            auto& target = option == "--input-db" ? options.meters.inputLevelDb
                         : option == "--output-db" ? options.meters.outputLevelDb
                                                   : options.meters.gainReductionDb;
            target = (float) value;
        }
        else if (option == "--input-clip")
            options.meters.inputClip = true;
        else if (option == "--output-clip")
            options.meters.outputClip = true;
        else if (option == "--update")
        {
            options.updateUrl = juce::String ("https://velmorand.com/");
            if (hasNext && ! next.startsWith ("--"))
                options.updateUrl = args[++i];
            if (! VelmorandVersionChecker::isSafeDownloadUrl (*options.updateUrl))
                return "--update needs an absolute http(s) address, not " + *options.updateUrl;
        }
        else
            return "unknown option " + option;
    }

    if (options.output == juce::File())
        return juce::String ("--out is required");
    return std::nullopt;
}

std::optional<juce::String> applySetting (VerantoAudioProcessor& processor, const juce::String& assignment)
{
    try
    {
        const auto setting = ParameterSettings::parse (assignment);
        processor.apvts.getParameter (setting.id)->setValueNotifyingHost (setting.normalised);
        return std::nullopt;
    }
    catch (const ParameterSettings::Error& error)
    {
        return error.message;
    }
}

int run (const Options& options)
{
    VerantoAudioProcessor processor;
    for (const auto& setting : options.settings)
        if (auto error = applySetting (processor, setting))
        {
            std::fprintf (stderr, "veranto-snapshot: %s\n", error->toRawUTF8());
            return exitBadInput;
        }

    processor.editorWidth = options.width;

    // An offered update comes from a fresh cache file in a private folder, so the checker never
    // goes to the network; without one there is no checker at all.
    const auto cacheFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("veranto-snapshot", {}, false);
    if (options.updateUrl)
    {
        juce::DynamicObject::Ptr answer (new juce::DynamicObject());
        answer->setProperty ("checkedAtMs", juce::Time::currentTimeMillis());
        answer->setProperty ("checkedAgainstVersion", VerantoAudioProcessorEditor::productVersion);
        answer->setProperty ("hay_actualizacion", true);
        answer->setProperty ("es_mayor", false);
        answer->setProperty ("version_disponible", "1.1.0");
        answer->setProperty ("changelog", "");
        answer->setProperty ("url_descarga", *options.updateUrl);
        if (! cacheFolder.createDirectory()
            || ! cacheFolder.getChildFile (juce::String (VerantoAudioProcessorEditor::updateProductCode) + "_version_cache.json")
                     .replaceWithText (juce::JSON::toString (juce::var (answer.get()))))
        {
            std::fprintf (stderr, "veranto-snapshot: cannot write to %s\n", cacheFolder.getFullPathName().toRawUTF8());
            return exitFailure;
        }
    }

    int status = exitFailure;
    {
        VerantoAudioProcessorEditor editor (processor, [&] (std::function<void()> onResult) -> std::unique_ptr<VelmorandVersionChecker>
        {
            if (! options.updateUrl)
                return nullptr;
            return VerantoAudioProcessorEditor::makeVersionChecker (std::move (onResult), unusedEndpoint, cacheFolder);
        });

        auto& canvas = *editor.getCanvas();
        canvas.readMeters = [&options] { return options.meters; };
        canvas.isOnScreen = [] { return true; };
        for (int i = 0; i < settleTicks; ++i)
            canvas.timerCallback();
        if (options.back)
            canvas.setShowingBack (true);

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

        options.output.deleteFile(); // a file stream appends
        options.output.getParentDirectory().createDirectory();
        bool written = false;
        {
            juce::FileOutputStream stream (options.output);
            juce::PNGImageFormat png;
            written = stream.openedOk() && png.writeImageToStream (image, stream);
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }

        if (written)
        {
            std::printf ("%s: %d x %d\n", options.output.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
            status = 0;
        }
        else
        {
            options.output.deleteFile();
            std::fprintf (stderr, "veranto-snapshot: writing %s failed\n", options.output.getFullPathName().toRawUTF8());
        }
    }

    cacheFolder.deleteRecursively();
    return status;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        printUsage();
        return 0;
    }

    Options options;
    if (auto error = parseArguments (args, options))
    {
        std::fprintf (stderr, "veranto-snapshot: %s\n", error->toRawUTF8());
        printUsage();
        return exitBadInput;
    }

    return run (options);
}

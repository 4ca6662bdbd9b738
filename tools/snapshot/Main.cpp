// veranto-snapshot: renders the plug-in's editor to a PNG without a host, at a given width, front
// or back, with given parameter values, meter levels and, if asked, an offered update.
#include "ParameterSettings.h"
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
std::optional<juce::String> parseArguments (const juce::StringArray& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasNext = i + 1 < args.size();
        const auto next = hasNext ? args[i + 1] : juce::String();

        auto number = [&] (double& value) -> std::optional<juce::String>
        {
            if (! hasNext || ! ParameterSettings::parseStrictNumber (next, value))
                return a + " needs a number";
            ++i;
            return std::nullopt;
        };

        double value = 0.0;
        if (a == "--out")
        {
            if (! hasNext)
                return juce::String ("--out needs a file name");
            o.output = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        }
        else if (a == "--width")
        {
            if (auto error = number (value))
                return error;
            if (value != std::floor (value) || value < VerantoAudioProcessor::minEditorWidth
                || value > VerantoAudioProcessor::maxEditorWidth)
                return juce::String ("--width must be a whole number from 480 to 1600");
            o.width = (int) value;
        }
        else if (a == "--back")
            o.back = true;
        else if (a == "--set")
        {
            if (! hasNext || ! next.containsChar ('='))
                return juce::String ("--set needs ID=VALUE");
            o.settings.add (args[++i]);
        }
        else if (a == "--input-db" || a == "--output-db" || a == "--gr-db")
        {
            if (auto error = number (value))
                return error;
            auto& target = a == "--input-db" ? o.meters.inputLevelDb
                         : a == "--output-db" ? o.meters.outputLevelDb
                                              : o.meters.gainReductionDb;
            target = (float) value;
        }
        else if (a == "--input-clip")
            o.meters.inputClip = true;
        else if (a == "--output-clip")
            o.meters.outputClip = true;
        else if (a == "--update")
        {
            o.updateUrl = juce::String ("https://velmorand.com/");
            if (hasNext && ! next.startsWith ("--"))
                o.updateUrl = args[++i];
            if (! VelmorandVersionChecker::isSafeDownloadUrl (*o.updateUrl))
                return "--update needs an absolute http(s) address, not " + *o.updateUrl;
        }
        else
            return "unknown option " + a;
    }

    if (o.output == juce::File())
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
    catch (const ParameterSettings::Error& e)
    {
        return e.message;
    }
}

int run (const Options& o)
{
    VerantoAudioProcessor processor;
    for (const auto& setting : o.settings)
        if (auto error = applySetting (processor, setting))
        {
            std::fprintf (stderr, "veranto-snapshot: %s\n", error->toRawUTF8());
            return exitBadInput;
        }

    processor.editorWidth = o.width;

    // An offered update comes from a fresh cache file in a private folder, so the checker never
    // goes to the network; without one there is no checker at all.
    const auto cacheFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("veranto-snapshot", {}, false);
    if (o.updateUrl)
    {
        juce::DynamicObject::Ptr answer (new juce::DynamicObject());
        answer->setProperty ("checkedAtMs", juce::Time::currentTimeMillis());
        answer->setProperty ("checkedAgainstVersion", "1.0.0");
        answer->setProperty ("hay_actualizacion", true);
        answer->setProperty ("es_mayor", false);
        answer->setProperty ("version_disponible", "1.1.0");
        answer->setProperty ("changelog", "");
        answer->setProperty ("url_descarga", *o.updateUrl);
        if (! cacheFolder.createDirectory()
            || ! cacheFolder.getChildFile ("ORU_version_cache.json").replaceWithText (juce::JSON::toString (juce::var (answer.get()))))
        {
            std::fprintf (stderr, "veranto-snapshot: cannot write to %s\n", cacheFolder.getFullPathName().toRawUTF8());
            return exitFailure;
        }
    }

    int status = exitFailure;
    {
        VerantoAudioProcessorEditor editor (processor, [&] (std::function<void()> onResult) -> std::unique_ptr<VelmorandVersionChecker>
        {
            if (! o.updateUrl)
                return nullptr;
            return std::make_unique<VelmorandVersionChecker> ("ORU", "1.0.0", std::move (onResult), unusedEndpoint, cacheFolder);
        });

        auto& canvas = *editor.getCanvas();
        canvas.readMeters = [&o] { return o.meters; };
        canvas.isOnScreen = [] { return true; };
        for (int i = 0; i < settleTicks; ++i)
            canvas.timerCallback();
        if (o.back)
            canvas.setShowingBack (true);

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

        o.output.deleteFile(); // a file stream appends
        o.output.getParentDirectory().createDirectory();
        bool written = false;
        {
            juce::FileOutputStream stream (o.output);
            juce::PNGImageFormat png;
            written = stream.openedOk() && png.writeImageToStream (image, stream);
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }

        if (written)
        {
            std::printf ("%s: %d x %d\n", o.output.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
            status = 0;
        }
        else
        {
            o.output.deleteFile();
            std::fprintf (stderr, "veranto-snapshot: writing %s failed\n", o.output.getFullPathName().toRawUTF8());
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

// veranto-snapshot: renders the plug-in's editor to a PNG without a host, at a given width, front
// or back, with given parameter values, meter levels and, if asked, an offered update.
#include "ParameterSettings.h"
#include "ToolMain.h"
#include "common/ExactlyEqual.h"
#include "editor/OruCanvasEnvironment.h"
#include "editor/VerantoAudioProcessorEditor.h"
#include "processor/EditorWidth.h"
#include "processor/MeterSource.h"
#include "processor/VerantoAudioProcessor.h"
#include "update/DownloadAddress.h"
#include "update/VelmorandVersionChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

using namespace veranto;

namespace
{
// Enough timer ticks for the glow to settle (0.86^65 < 1e-4) and for the update logo to stand
// near the top of its pulse (65 x 0.12 rad = 2 pi + 1.52).
constexpr int settleTicks = 65;

// Nothing is ever sent here: the offered update comes from a fresh cache file.
constexpr const char* unusedEndpoint = "http://127.0.0.1:1";

// The panel drawn here counts as on screen, though it has no window, so that its animation moves.
struct OnScreenWithoutWindow final : OruCanvasEnvironment
{
    // Every component asked about is reported as on screen, not only the panel.
    bool isOnScreen (const juce::Component&) const override { return true; }
};

// The meters' readings as given on the command line.
struct GivenMeters final : MeterSource
{
    Level getInputLevel() const noexcept override { return input; }
    Level getOutputLevel() const noexcept override { return output; }
    float getGainReductionDb() const noexcept override { return gainReductionDb; }

    // Filled by --input-db, --output-db, --input-clip and --output-clip; the editor receives this
    // object as its meter source.
    Level input, output;
    float gainReductionDb = 0.0f;
};

// What parseArguments collected. run applies settings to a new processor and hands meters to the
// editor.
struct Options
{
    juce::File output;
    int width = EditorWidth::byDefault;
    bool back = false;
    std::vector<ParameterSettings::Setting> settings; // in command-line order
    GivenMeters meters;
    // Set only by --update. Its presence makes run write a cache file and create a version
    // checker.
    std::optional<juce::String> updateUrl;
};

constexpr const char* usage =
    "usage: veranto-snapshot --out FILE.png [--width N] [--back] [--set ID=VALUE]...\n"
    "                        [--input-db DB] [--output-db DB] [--gr-db DB] [--input-clip] [--output-clip]\n"
    "                        [--update [URL]]\n"
    "  --width N     editor width, 480..1600 (height = 3/4 of it); default 650\n"
    "  --back        show the back of the panel\n"
    "  --set ID=V    parameter ID (IN_GAIN, HPF_STATE, ...); V in the parameter's unit, a choice label\n"
    "                or index, or on/off for BYPASS\n"
    "  --input-db, --output-db   meter levels in dB (default -100); --gr-db gain reduction (0 or less)\n"
    "  --update      offer an update (the logo glows red); URL defaults to https://velmorand.com/\n";

// number reads the value after the current option, advancing i, and fails with the option's name
// if that value is not a number.
Options parseArguments (const juce::ArgumentList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto a = args[i].text;
        const auto number = [&]
        {
            double value = 0.0;
            if (! ToolMain::parseNumber (ToolMain::valueAfter (args, i), value))
                ToolMain::fail (a + " needs a number");
            return value;
        };

        if (a == "--out")
            o.output = juce::File::getCurrentWorkingDirectory().getChildFile (ToolMain::valueAfter (args, i));
        else if (a == "--width")
        {
            const double value = number();
            // A fraction such as 650.5 fails the whole-number test before the range is checked.
            if (! exactlyEqual (value, std::floor (value)) || value < EditorWidth::minimum
                || value > EditorWidth::maximum)
                ToolMain::fail ("--width must be a whole number from " + juce::String (EditorWidth::minimum) + " to "
                                + juce::String (EditorWidth::maximum));
            o.width = (int) value;
        }
        else if (a == "--back")
            o.back = true;
        else if (a == "--set")
        {
            try
            {
                o.settings.push_back (ParameterSettings::parse (ToolMain::valueAfter (args, i)));
            }
            catch (const ParameterSettings::Error& e)
            {
                ToolMain::fail (e.message);
            }
        }
        else if (a == "--input-db")
            o.meters.input.db = (float) number();
        else if (a == "--output-db")
            o.meters.output.db = (float) number();
        else if (a == "--gr-db")
            o.meters.gainReductionDb = (float) number();
        else if (a == "--input-clip")
            o.meters.input.clip = true;
        else if (a == "--output-clip")
            o.meters.output.clip = true;
        else if (a == "--update")
        {
            o.updateUrl = juce::String ("https://velmorand.com/");
            // The URL is optional. The next argument is taken as the address only if it does not
            // start with "--", so "--update --back" keeps the default.
            if (i + 1 < args.size() && ! args[i + 1].text.startsWith ("--"))
                o.updateUrl = args[++i].text;
            // The address, default or given, must pass the check that decides whether the plug-in
            // would open it, with the unused endpoint passed alongside.
            if (! DownloadAddress::isSafe (*o.updateUrl, unusedEndpoint))
                ToolMain::fail ("--update needs an address the plug-in would open, not " + *o.updateUrl);
        }
        else
            ToolMain::fail ("unknown option " + a);
    }

    if (o.output == juce::File())
        ToolMain::fail ("--out is required");
    return o;
}

int run (const juce::ArgumentList& args)
{
    // Parameters and width are set on the processor before the editor exists, so the editor is
    // built from those values.
    const auto o = parseArguments (args);
    VerantoAudioProcessor processor;
    for (const auto& setting : o.settings)
        processor.apvts.getParameter (setting.id)->setValueNotifyingHost (setting.normalised);

    processor.editorWidth = o.width;

    // An offered update comes from a fresh cache file in a private folder, so the checker never
    // goes to the network; without one there is no checker at all.
    const auto cacheFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("veranto-snapshot", {}, false);
    // The answer is stamped with the current time and the current product version, then written as
    // JSON to a file named from updateProductCode inside the private cache folder.
    if (o.updateUrl)
    {
        juce::DynamicObject::Ptr answer (new juce::DynamicObject());
        answer->setProperty ("checkedAtMs", juce::Time::currentTimeMillis());
        answer->setProperty ("checkedAgainstVersion", VerantoAudioProcessorEditor::productVersion);
        answer->setProperty ("hay_actualizacion", true);
        answer->setProperty ("es_mayor", false);
        answer->setProperty ("version_disponible", "1.1.0");
        answer->setProperty ("changelog", "");
        answer->setProperty ("url_descarga", *o.updateUrl);
        if (! cacheFolder.createDirectory()
            || ! cacheFolder
                     .getChildFile (juce::String (VerantoAudioProcessorEditor::updateProductCode)
                                    + "_version_cache.json")
                     .replaceWithText (juce::JSON::toString (juce::var (answer.get()))))
        {
            ToolMain::fail ("cannot write to " + cacheFolder.getFullPathName(), ToolMain::failureStatus);
        }
    }

    juce::Image image;
    {
        // The environment and editor live in this scope, so both are destroyed before the cache
        // folder is deleted.
        OnScreenWithoutWindow environment;
        VerantoAudioProcessorEditor editor (
            processor,
            [&] (std::function<void()> onResult) -> std::unique_ptr<VelmorandVersionChecker>
            {
                if (! o.updateUrl)
                    return nullptr;
                return VerantoAudioProcessorEditor::makeVersionChecker (std::move (onResult), unusedEndpoint,
                                                                        cacheFolder);
            },
            o.meters, environment);

        auto& canvas = *editor.getCanvas();
        // With no timer running, settleTicks frames are advanced by hand. The back is chosen only
        // after them.
        for (int i = 0; i < settleTicks; ++i)
            canvas.advanceFrame();
        if (o.back)
            canvas.setShowingBack (true);

        // Taken at scale 1, so the PNG has the editor's own size in pixels.
        image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }
    cacheFolder.deleteRecursively();

    o.output.deleteFile(); // a file stream appends
    o.output.getParentDirectory().createDirectory();
    bool written = false;
    {
        juce::FileOutputStream stream (o.output);
        juce::PNGImageFormat png;
        // The file counts as written only if opening, encoding and flushing all succeed. Otherwise
        // the partial file is deleted.
        written = stream.openedOk() && png.writeImageToStream (image, stream);
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }
    if (! written)
    {
        o.output.deleteFile();
        ToolMain::fail ("writing " + o.output.getFullPathName() + " failed", ToolMain::failureStatus);
    }

    // Prints the path and the image size, e.g. 650 x 487 at the default width if the editor's
    // height is three quarters of it rounded down.
    std::printf ("%s: %d x %d\n", o.output.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return 0;
}
} // namespace

// Hands the tool's name, usage text and run to ToolMain::run, and returns its result as the exit
// status.
int main (int argc, char** argv) { return ToolMain::run (argc, argv, "veranto-snapshot", usage, run); }

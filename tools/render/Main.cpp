// veranto-render: renders an audio file (or the built-in demo) through the built VST3 plug-in,
// loaded the way a DAW loads it.
#include "DemoPhrase.h"
#include "ParameterSettings.h"
#include "PluginHost.h"
#include "ToolMain.h"
#include "common/ExactlyEqual.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace veranto;

namespace
{
// Everything the command line chose. parseArguments fills it and run only reads it. Each --at
// change and --sweep also keeps the argument text as typed, so the summary can echo it.
struct Options
{
    juce::File plugin;
    juce::File input;
    juce::File output;
    std::vector<ParameterSettings::Setting> settings; // --set, in command-line order
    // The --set arguments as typed, kept in step with settings and used only for the printed
    // summary.
    juce::StringArray settingTexts;
    // The time stays in seconds here because the sample rate is known only after the input is read
    // or the demo is chosen.
    struct TimedSetting
    {
        double seconds;
        ParameterSettings::Setting setting;
        juce::String text;
    };
    std::vector<TimedSetting> changes; // --at: a setting changed during the render
    // Each end is parsed as a full ID=VALUE, so both carry the same parameter index and their own
    // normalised value.
    struct Sweep
    {
        ParameterSettings::Setting from, to;
        juce::String text;
    };
    std::vector<Sweep> sweeps; // --sweep: a parameter moved across the whole render
    // Used only for the built-in demo. With --in, the file's own rate and channel count take over.
    double demoRate = 44100.0;
    int demoChannels = 2;
    // Passed to prepareToPlay as the largest block. Actual blocks are shorter when a --at change
    // splits one or at the end of the render.
    int blockSize = 512;
    bool floatOutput = false;
    bool quiet = false;
};

constexpr const char* usage =
    "usage: veranto-render --out FILE.wav [--in FILE] [--set ID=VALUE]... [--plugin BUNDLE.vst3]\n"
    "                      [--at SECONDS ID=VALUE]... [--sweep ID=FROM:TO]...\n"
    "                      [--block N] [--float] [--rate HZ] [--mono] [--quiet]\n"
    "  Without --in, renders a built-in acoustic-guitar demo (--rate and --mono apply to it).\n"
    "  ID is a parameter ID (IN_GAIN, HPF_STATE, ...); VALUE is in the parameter's unit or a choice label.\n"
    "  --at changes a setting when the plug-in reaches that time of the input (the block is split\n"
    "  there, as automation between a DAW's blocks); --sweep moves a\n"
    "  parameter in a straight line from FROM to TO over the input, once per block.\n";

// Parses one ID=VALUE and turns ParameterSettings' exception into ToolMain::fail, so every option
// reports a bad value the same way.
ParameterSettings::Setting setting (const juce::String& assignment)
{
    try
    {
        return ParameterSettings::parse (assignment);
    }
    catch (const ParameterSettings::Error& e)
    {
        ToolMain::fail (e.message);
    }
}

// Walks the arguments in order. needValue moves i past each value it takes, so --at calls it
// twice. Paths are resolved against the working directory. A later --plugin, --in, --out, --block
// or --rate replaces an earlier one, while --set, --at and --sweep accumulate.
Options parseArguments (const juce::ArgumentList& args, const juce::File& defaultPlugin)
{
    Options o;
    o.plugin = defaultPlugin;

    auto needValue = [&] (int& i) { return ToolMain::valueAfter (args, i); };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i].text;
        if (a == "--plugin")
            o.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (needValue (i));
        else if (a == "--in")
            o.input = juce::File::getCurrentWorkingDirectory().getChildFile (needValue (i));
        else if (a == "--out")
            o.output = juce::File::getCurrentWorkingDirectory().getChildFile (needValue (i));
        else if (a == "--set")
        {
            const auto s = needValue (i);
            // Checked before parsing so the message names the option and the text given.
            if (! s.containsChar ('='))
                ToolMain::fail ("--set takes ID=VALUE, got \"" + s + "\"");
            o.settings.push_back (setting (s));
            o.settingTexts.add (s);
        }
        else if (a == "--at")
        {
            double seconds = 0;
            // A negative time is refused. A time past the end of the render is accepted but is
            // never reached by the render loop, so it has no effect.
            if (! ToolMain::parseNumber (needValue (i), seconds) || seconds < 0)
                ToolMain::fail ("--at takes a time in seconds from 0, then ID=VALUE");
            const auto s = needValue (i);
            if (! s.containsChar ('='))
                ToolMain::fail ("--at takes ID=VALUE after the time, got \"" + s + "\"");
            o.changes.push_back ({ seconds, setting (s), s });
        }
        else if (a == "--sweep")
        {
            const auto s = needValue (i);
            // range is everything after the first '='. For "IN_GAIN=-6:6" it is "-6:6", split at
            // the first ':' into "-6" and "6".
            const auto range = s.fromFirstOccurrenceOf ("=", false, false);
            if (! s.containsChar ('=') || ! range.containsChar (':'))
                ToolMain::fail ("--sweep takes ID=FROM:TO, got \"" + s + "\"");
            const auto id = s.upToFirstOccurrenceOf ("=", false, false).trim();
            // Rebuilding ID=FROM and ID=TO reuses the --set parser, so both ends accept the same
            // units and labels as --set.
            o.sweeps.push_back ({ setting (id + "=" + range.upToFirstOccurrenceOf (":", false, false)),
                                  setting (id + "=" + range.fromFirstOccurrenceOf (":", false, false)), s });
        }
        else if (a == "--block")
        {
            double v = 0;
            // The range test runs first, so an out-of-range value is rejected before the cast.
            // Comparing with floor rejects a fraction such as 256.5.
            if (! ToolMain::parseNumber (needValue (i), v) || v < 1 || v > 65536 || ! exactlyEqual (v, std::floor (v)))
                ToolMain::fail ("--block takes a whole number from 1 to 65536");
            o.blockSize = (int) v;
        }
        else if (a == "--rate")
        {
            double v = 0;
            // Accepted even with --in, where it has no effect because run replaces the rate with
            // the file's own.
            if (! ToolMain::parseNumber (needValue (i), v) || v < 8000 || v > 384000)
                ToolMain::fail ("--rate takes a sample rate from 8000 to 384000 Hz");
            o.demoRate = v;
        }
        else if (a == "--float")
            o.floatOutput = true;
        else if (a == "--mono")
            o.demoChannels = 1;
        else if (a == "--quiet")
            o.quiet = true;
        else
            ToolMain::fail ("unknown option \"" + a + "\"");
    }

    // A default-constructed File means --out never appeared.
    if (o.output == juce::File())
        ToolMain::fail ("--out FILE is required");
    if (o.output.isDirectory())
        ToolMain::fail ("output path is a folder: " + o.output.getFullPathName());
    return o;
}

// The hosted parameter a setting addresses: the hosted list starts with the plug-in's own
// parameters in the same order (the host's bypass comes after them).
juce::AudioProcessorParameter& hostedParameter (juce::AudioPluginInstance& plugin, const ParameterSettings::Setting& s)
{
    const auto& params = plugin.getParameters();
    // The index belongs to the plug-in's own parameter list. A loaded bundle with fewer parameters
    // is reported here rather than indexed past its end.
    if (s.index >= params.size())
        ToolMain::fail ("the plug-in has no parameter " + s.id);
    return *params[s.index];
}

juce::String decibels (float linear)
{
    // Zero has no logarithm, so it prints "-inf dB". Other values show one decimal place, with
    // -200 dB passed as the floor.
    return linear > 0.0f ? juce::String (juce::Decibels::gainToDecibels (linear, -200.0f), 1) + " dB" : "-inf dB";
}

// Peak is the largest magnitude over all channels. RMS is the square root of the mean of each
// channel's squared RMS, so a stereo pair at -6 dB and silence reads about -9 dB.
void printLevels (const char* what, const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    double sumSquares = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        peak = juce::jmax (peak, b.getMagnitude (ch, 0, b.getNumSamples()));
        const float rms = b.getRMSLevel (ch, 0, b.getNumSamples());
        sumSquares += (double) rms * rms;
    }
    // A buffer with no channels reads 0, shown as -inf dB.
    const float rms = b.getNumChannels() > 0 ? (float) std::sqrt (sumSquares / b.getNumChannels()) : 0.0f;
    std::printf ("%-8s peak %s, RMS %s\n", what, decibels (peak).toRawUTF8(), decibels (rms).toRawUTF8());
}

// Draws a 40-character bar on stderr, redrawing in place with a carriage return. The destructor
// ends the line only if something was drawn.
class ProgressBar
{
public:
    ProgressBar (bool enabled)
        : active (enabled)
    {
    }
    void show (double fraction)
    {
        if (! active)
            return;
        const int width = 40;
        // At fraction 0.5 this draws 20 '#' and 20 spaces at 50%. Callers pass at most 1, so
        // filled never exceeds width.
        const int filled = (int) (fraction * width);
        const int percent = (int) (fraction * 100.0);
        // lastPercent starts at -1, so the first call always draws, even at 0%. After that the bar
        // is redrawn only when the whole percentage changes.
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), ' ').c_str(), percent);
        std::fflush (stderr);
    }
    ~ProgressBar()
    {
        if (active && lastPercent >= 0)
            std::fprintf (stderr, "\n");
    }

private:
    bool active;
    int lastPercent = -1;
};

// Reads the whole file into memory and reports its rate through sampleRate. Only mono and stereo
// pass, because run builds a one-bus layout of the same width.
juce::AudioBuffer<float> readInput (const juce::File& file, double& sampleRate)
{
    if (! file.existsAsFile())
        ToolMain::fail ("input file not found: " + file.getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        ToolMain::fail ("cannot read audio from " + file.getFullPathName() + " (WAV, AIFF or FLAC expected)");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        ToolMain::fail ("the input has " + juce::String (reader->numChannels)
                        + " channels; the plug-in takes mono or stereo");
    // Leaves a margin below the int limit, because run adds the plug-in latency to this length.
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() - 1000000)
        ToolMain::fail ("the input is too long");

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        ToolMain::fail ("cannot read audio from " + file.getFullPathName());
    sampleRate = reader->sampleRate;
    return buffer;
}

// A WAV writer that owns the stream once made (32 bits are floating point); the stream stays
// with the caller when it cannot be made.
std::unique_ptr<juce::AudioFormatWriter> makeWavWriter (std::unique_ptr<juce::OutputStream>& stream, double sampleRate,
                                                        int numChannels, int bits)
{
    juce::WavAudioFormat wav;
#if JUCE_MAJOR_VERSION >= 8
    return wav.createWriterFor (stream, juce::AudioFormatWriterOptions {}
                                            .withSampleRate (sampleRate)
                                            .withNumChannels (numChannels)
                                            .withBitsPerSample (bits));
#else
    // The older overload takes a raw pointer. On success the writer deletes the stream, so the
    // unique_ptr lets go to avoid deleting it twice. On failure the caller still owns it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
#endif
}

// Writes through a temporary file in the same folder, renamed into place when complete.
void writeOutput (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, bool asFloat)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        ToolMain::fail ("output folder does not exist: " + folder.getFullPathName());

    // A hidden name beside the target, e.g. ".out.wav.part", keeps the final rename within one
    // folder. getNonexistentChildFile picks another name if that one is taken.
    const auto temp = folder.getNonexistentChildFile ("." + target.getFileName() + ".part", "", false);
    {
        std::unique_ptr<juce::OutputStream> stream;
        // Every failure from here on deletes the temporary file first, so no .part file is left
        // behind.
        if (auto file = temp.createOutputStream(); file != nullptr && file->openedOk())
            stream = std::move (file);
        else
        {
            temp.deleteFile();
            ToolMain::fail ("cannot write to " + target.getFullPathName());
        }

        auto writer = makeWavWriter (stream, sampleRate, audio.getNumChannels(), asFloat ? 32 : 24);
        if (writer == nullptr)
        {
            // The stream is closed before the file it writes to is deleted.
            stream.reset();
            temp.deleteFile();
            ToolMain::fail ("cannot write a WAV file at this sample rate and channel count");
        }
        const bool ok = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        // Destroying the writer finishes the WAV data and closes the stream, so this must happen
        // before the file is moved.
        writer.reset();
        if (! ok)
        {
            temp.deleteFile();
            ToolMain::fail ("writing " + target.getFullPathName() + " failed");
        }
    }

    // The target is replaced only after a complete write, so a failed render leaves any earlier
    // file at that path as it was.
    if (! temp.moveFileTo (target))
    {
        temp.deleteFile();
        ToolMain::fail ("cannot write to " + target.getFullPathName());
    }
}

// Reads options, then the input, loads the plug-in, sets its layout and resolves parameters. It
// then delivers the settings, renders with latency compensation, writes the file and prints a
// summary. The output is written only at the end, so an earlier failure creates no file.
int run (const juce::ArgumentList& args)
{
    // The bundle path is fixed at build time; --plugin replaces it.
    const auto defaultPlugin = juce::File (VERANTO_DEFAULT_VST3_BUNDLE);
    const Options options = parseArguments (args, defaultPlugin);

    // Everything that can be checked before loading audio is checked first, so a bad call
    // leaves no file behind.
    double sampleRate = options.demoRate;
    juce::AudioBuffer<float> input;
    juce::String source;
    // Without --in, the demo is rendered at --rate with --mono's channel count, and sampleRate
    // stays at demoRate.
    if (options.input != juce::File())
    {
        input = readInput (options.input, sampleRate);
        source = options.input.getFileName();
    }
    else
    {
        input = DemoPhrase::render (sampleRate, options.demoChannels);
        source = "built-in demo";
    }

    const int channels = input.getNumChannels();
    juce::String error;
    // The plug-in runs at the input's own rate, so nothing is resampled.
    auto plugin = PluginHost::load (options.plugin, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        ToolMain::fail (error);

    // One input and one output bus of the input's width, so processBlock gets exactly the channels
    // copied from the input.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin->setBusesLayout (layout))
        ToolMain::fail ("the plug-in refused a " + set.getDescription() + " layout");

    struct TimedChange
    {
        juce::int64 sample;
        juce::AudioProcessorParameter* parameter;
        float normalised;
    };
    std::vector<TimedChange> changes;
    // Seconds become sample positions once the rate is known, e.g. 1.5 s at 44100 Hz is sample
    // 66150. stable_sort keeps command-line order among changes at the same sample, so the later
    // one wins when both apply at one block start.
    for (const auto& c : options.changes)
        changes.push_back ({ (juce::int64) std::llround (c.seconds * sampleRate), &hostedParameter (*plugin, c.setting),
                             c.setting.normalised });
    std::stable_sort (changes.begin(), changes.end(),
                      [] (const auto& a, const auto& b) { return a.sample < b.sample; });

    struct Sweep
    {
        juce::AudioProcessorParameter* parameter;
        float from, to;
    };
    std::vector<Sweep> sweeps;
    // Only from's index is used. Both ends were built from the same ID, so their indexes agree.
    for (const auto& s : options.sweeps)
        sweeps.push_back ({ &hostedParameter (*plugin, s.from), s.from.normalised, s.to.normalised });

    // Deliver the settings with one silent block, then prepare again so that processing
    // starts at the set values instead of ramping towards them.
    plugin->prepareToPlay (sampleRate, options.blockSize);
    for (const auto& s : options.settings)
        hostedParameter (*plugin, s).setValueNotifyingHost (s.normalised);
    {
        juce::AudioBuffer<float> silence (channels, options.blockSize);
        silence.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (silence, midi);
    }
    plugin->releaseResources();
    plugin->prepareToPlay (sampleRate, options.blockSize);
    PluginHost::pumpMessages (200); // the host learns the latency asynchronously
    // A negative latency report is treated as none.
    const int latency = juce::jmax (0, plugin->getLatencySamples());

    // Render with the latency compensated, as a DAW does: feed latency samples of silence
    // after the input and drop the first latency samples of the output.
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (channels, length);
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;
    // The bar appears only on a terminal, without --quiet, and for inputs longer than 20 seconds.
    ProgressBar progress (isatty (STDERR_FILENO) && ! options.quiet && length > (int) (20.0 * sampleRate));

    // The render runs latency samples past the input so the delayed tail comes out. For example,
    // 1000 input samples with latency 64 process 1064 samples and keep output samples 64 to 1063.
    const int total = length + latency;
    size_t nextChange = 0;
    for (int pos = 0, n = 0; pos < total; pos += n)
    {
        // Changes due by now take effect at this block's start; a later one ends the block early.
        for (; nextChange < changes.size() && changes[nextChange].sample <= pos; ++nextChange)
            changes[nextChange].parameter->setValueNotifyingHost (changes[nextChange].normalised);
        // Each sweep is set once per block from the block's start position. It is clamped at TO
        // once pos reaches the input length, so it holds TO through the latency tail. Halfway
        // through, FROM 0.2 and TO 0.8 give 0.5.
        for (const auto& s : sweeps)
            s.parameter->setValueNotifyingHost (s.from
                                                + (s.to - s.from) * (float) juce::jmin (1.0, (double) pos / length));

        // n is the block size, cut to what remains of total and then cut at the next pending
        // change, so that change starts the next block. The difference is positive because every
        // change at or before pos was applied above.
        n = juce::jmin (options.blockSize, total - pos);
        if (nextChange < changes.size())
            n = (int) juce::jmin ((juce::int64) n, changes[nextChange].sample - pos);
        // avoidReallocating keeps the existing storage, so shorter blocks do not allocate.
        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
        {
            // The number of input samples left for this block. Past the end of the input it is 0,
            // and the block is all silence.
            const int available = juce::jlimit (0, n, length - pos);
            if (available > 0)
                block.copyFrom (ch, 0, input, ch, pos, available);
            if (available < n)
                block.clear (ch, available, n - available);
        }
        plugin->processBlock (block, midi);

        // Output sample pos + j belongs to input sample pos + j - latency.
        const int first = juce::jmax (0, latency - pos);
        for (int ch = 0; ch < channels; ++ch)
            if (first < n)
                output.copyFrom (ch, pos + first - latency, block, ch, first, n - first);
        progress.show ((double) (pos + n) / total);
    }
    plugin->releaseResources();

    // Written before the summary, so a failed write prints no summary.
    writeOutput (options.output, output, sampleRate, options.floatOutput);

    if (! options.quiet)
    {
        std::printf ("plug-in  %s %s by %s\n", plugin->getName().toRawUTF8(),
                     plugin->getPluginDescription().version.toRawUTF8(),
                     plugin->getPluginDescription().manufacturerName.toRawUTF8());
        std::printf ("input    %s, %d channel%s, %.3f s\n", source.toRawUTF8(), channels, channels == 1 ? "" : "s",
                     length / sampleRate);
        std::printf ("rate     %.0f Hz, block %d samples, latency %d samples (compensated)\n", sampleRate,
                     options.blockSize, latency);
        for (const auto& text : options.settingTexts)
            std::printf ("set      %s\n", text.toRawUTF8());
        for (const auto& c : options.changes)
            std::printf ("at %.3f s %s\n", c.seconds, c.text.toRawUTF8());
        for (const auto& s : options.sweeps)
            std::printf ("sweep    %s\n", s.text.toRawUTF8());
        // Input and output levels are measured on the same length, since the output has exactly
        // the input's sample count.
        printLevels ("in", input);
        printLevels ("out", output);
        std::printf ("wrote    %s (%s)\n", options.output.getFullPathName().toRawUTF8(),
                     options.floatOutput ? "32-bit float WAV" : "24-bit WAV");
    }
    return 0;
}
} // namespace

// Hands the tool's name, usage text and run to ToolMain::run, and returns its result as the exit
// status.
int main (int argc, char* argv[]) { return ToolMain::run (argc, argv, "veranto-render", usage, run); }

// veranto-editor-idle-bench: what an open editor costs while no audio plays. Each case loads a
// VST3 through the framework's VST3 hosting, opens its editor in a window and, once it has
// settled, measures the CPU time of the whole process (every thread: the host's, the plug-in's
// timer, the painting) over a stretch of wall time. The panel is measured against a minimal
// editor built for the purpose (MinimalEditor: the same size, a 33 ms timer, one repaint of a
// glow-sized area per tick). Every case runs in a process of its own, the two alternating in
// each round, so that neither inherits the other's threads or caches.
//
// Needs an X display with the window manager's atoms: tools/xvfb-run-with-wm.sh.
#include "PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace veranto;

namespace
{
constexpr const char* resultMarker = "cpu-seconds ";
constexpr int settleMs = 2000; // the window mapped, the first paints and the update check done

constexpr const char* usage =
    "usage: veranto-editor-idle-bench [--seconds N] [--rounds N] [--plugin BUNDLE] [--minimal BUNDLE]\n"
    "  --seconds N   wall time measured per case (default 20)\n"
    "  --rounds N    rounds, each case once per round, alternating which goes first (default 3)\n"
    "  --plugin, --minimal   the two VST3 bundles (default: this build's)\n"
    "       veranto-editor-idle-bench --child BUNDLE SECONDS   measures one case and prints its CPU time\n";

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Measures from its construction and stops the message loop after `seconds`.
struct StretchEnd final : juce::Timer
{
    explicit StretchEnd (int seconds) { startTimer (seconds * 1000); }

    void timerCallback() override
    {
        stopTimer();
        cpu = processCpuSeconds() - cpuAtStart;
        wall = (juce::Time::getMillisecondCounterHiRes() - wallAtStart) / 1000.0;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    const double cpuAtStart = processCpuSeconds();
    const double wallAtStart = juce::Time::getMillisecondCounterHiRes();
    double cpu = 0.0, wall = 0.0;
};

// One case: the editor open for `seconds` after settling; prints the CPU time it took.
int measureOne (const juce::File& bundle, int seconds)
{
    // The plug-in's update check keeps its cache under the home folder: a private one, so that
    // the user's files neither change the measurement nor get changed.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("veranto-idle-home", {}, false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::String error;
    auto plugin = PluginHost::load (bundle, 48000.0, 512, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        home.deleteRecursively();
        return 1;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::fprintf (stderr, "%s has no editor\n", bundle.getFullPathName().toRawUTF8());
        home.deleteRecursively();
        return 1;
    }
    editor->addToDesktop (0);
    editor->setVisible (true);
    PluginHost::pumpMessages (settleMs);

    // The measured stretch runs the message loop as a DAW does, asleep until something arrives
    // (runDispatchLoopUntil would wake it every millisecond); a timer ends it.
    StretchEnd end (seconds);
    juce::MessageManager::getInstance()->runDispatchLoop();

    // The loop cannot run again after it was stopped: the editor and the plug-in go without
    // the host's usual pumping in between, which only matters to the framework's embedding.
    editor.reset();
    plugin.reset();
    home.deleteRecursively();

    std::printf ("%s%.4f %.4f\n", resultMarker, end.cpu, end.wall);
    return 0;
}

struct Sample
{
    double cpu = 0.0, wall = 0.0;
    double shareOfCore() const { return wall > 0.0 ? cpu / wall : 0.0; }
};

// Runs one case in a process of its own.
bool runCase (const juce::File& bundle, int seconds, Sample& sample)
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    if (! child.start (
            juce::StringArray { self.getFullPathName(), "--child", bundle.getFullPathName(), juce::String (seconds) },
            juce::ChildProcess::wantStdOut))
        return false;

    const auto output = child.readAllProcessOutput();
    if (child.getExitCode() != 0 || ! output.contains (resultMarker))
    {
        std::fprintf (stderr, "measuring %s failed:\n%s\n", bundle.getFullPathName().toRawUTF8(), output.toRawUTF8());
        return false;
    }

    const auto numbers =
        juce::StringArray::fromTokens (output.fromFirstOccurrenceOf (resultMarker, false, false), " \n", "");
    sample.cpu = numbers[0].getDoubleValue();
    sample.wall = numbers[1].getDoubleValue();
    return true;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

int compare (const juce::File& plugin, const juce::File& minimal, int seconds, int rounds)
{
    std::printf ("Editor open with no audio, %d s per case, %d rounds; process CPU time\n\n", seconds, rounds);
    std::printf ("%-7s %-22s %10s %12s\n", "round", "case", "CPU s", "% of a core");

    std::vector<double> pluginShares, minimalShares, ratios;
    for (int round = 0; round < rounds; ++round)
    {
        Sample pluginSample, minimalSample;
        const bool minimalFirst = round % 2 == 0;
        for (const bool measuringMinimal : { minimalFirst, ! minimalFirst })
        {
            auto& sample = measuringMinimal ? minimalSample : pluginSample;
            if (! runCase (measuringMinimal ? minimal : plugin, seconds, sample))
                return 1;
            std::printf ("%-7d %-22s %10.3f %11.2f%%\n", round + 1,
                         measuringMinimal ? "minimal editor" : "ORU Veranto (defaults)", sample.cpu,
                         100.0 * sample.shareOfCore());
            std::fflush (stdout);
        }
        pluginShares.push_back (pluginSample.shareOfCore());
        minimalShares.push_back (minimalSample.shareOfCore());
        ratios.push_back (minimalSample.cpu > 0.0 ? pluginSample.cpu / minimalSample.cpu : 0.0);
    }

    std::printf ("\nMedian: ORU Veranto %.2f %% of a core, minimal editor %.2f %%; ORU Veranto / minimal: %.2f "
                 "(rounds: ",
                 100.0 * median (pluginShares), 100.0 * median (minimalShares), median (ratios));
    for (size_t i = 0; i < ratios.size(); ++i)
        std::printf ("%s%.2f", i == 0 ? "" : ", ", ratios[i]);
    std::printf (")\n");
    return 0;
}

int run (const juce::StringArray& args)
{
    if (args.size() == 3 && args[0] == "--child")
        return measureOne (juce::File (args[1]), args[2].getIntValue());

    juce::File plugin (VERANTO_VST3_BUNDLE), minimal (VERANTO_MINIMAL_EDITOR_BUNDLE);
    int seconds = 20, rounds = 3;
    for (int i = 0; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--seconds" && hasValue)
            seconds = args[++i].getIntValue();
        else if (args[i] == "--rounds" && hasValue)
            rounds = args[++i].getIntValue();
        else if (args[i] == "--plugin" && hasValue)
            plugin = juce::File (args[++i]);
        else if (args[i] == "--minimal" && hasValue)
            minimal = juce::File (args[++i]);
        else
        {
            std::fputs (usage, stderr);
            return 2;
        }
    }
    if (seconds < 1 || rounds < 1)
    {
        std::fputs (usage, stderr);
        return 2;
    }
    return compare (plugin, minimal, seconds, rounds);
}
} // namespace

int main (int argc, char** argv)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fputs ("needs an X display: run under tools/xvfb-run-with-wm.sh\n", stderr);
        return 2;
    }

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::ScopedJuceInitialiser_GUI gui;
    return run (args);
}

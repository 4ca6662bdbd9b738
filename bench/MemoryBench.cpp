// Peak memory of one instance of the built VST3 against the longest block the host announces:
// what the host's process grows by while it creates an instance, announces the maximum, starts
// it and processes a block of 512 samples. Each announcement is measured in a process of its own
// (this program started again with --instance), after a first instance has loaded the module,
// so that neither the module's own memory nor another case's peak is counted.
//
//   veranto-memory-bench                     every announcement, one line each
//   veranto-memory-bench --instance N        one announcement
//
// Linux: reads the process's resident and virtual sizes from /proc/self/status and resets its
// resident peak through /proc/self/clear_refs. VERANTO_BENCH_VST3 names another bundle.
#include "PluginHost.h"
#include "Vst3Interfaces.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace veranto;

namespace
{
juce::File bundle()
{
    if (const char* other = std::getenv ("VERANTO_BENCH_VST3"))
        return juce::File (other);
    return juce::File (VERANTO_VST3_BUNDLE);
}

// A field of /proc/self/status in bytes (the kernel gives kB).
long long statusBytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field + ":", 0) == 0)
            return std::atoll (line.c_str() + field.size() + 1) * 1024;
    return -1;
}

bool resetResidentPeak()
{
    std::ofstream clearRefs ("/proc/self/clear_refs");
    clearRefs << "5";
    return static_cast<bool> (clearRefs);
}

// Loads, announces and starts an instance, and plays one block.
struct Instance
{
    Instance (int announced, juce::String& error)
        : plugin (PluginHost::load (bundle(), 48000.0, 512, error))
    {
        if (plugin == nullptr)
            return;
        processor = std::make_unique<test::DirectProcessor> (*plugin);
        if (! processor->isValid())
        {
            error = "no audio processor interface";
            return;
        }
        if (processor->prepare (announced) != Steinberg::kResultTrue)
            error = "setupProcessing refused " + juce::String (announced);
        std::vector<float> left (512), right (512);
        float* channels[] = { left.data(), right.data() };
        processor->process (channels, channels, 512);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<test::DirectProcessor> processor;
};

int measure (int announced)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    Instance first (512, error);
    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "veranto-memory-bench: %s\n", error.toRawUTF8());
        return 1;
    }
    if (! resetResidentPeak())
    {
        std::fprintf (stderr, "veranto-memory-bench: cannot reset the resident peak (/proc/self/clear_refs)\n");
        return 1;
    }
    const auto residentBefore = statusBytes ("VmRSS"), virtualBefore = statusBytes ("VmSize");
    Instance measured (announced, error);
    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "veranto-memory-bench: %s\n", error.toRawUTF8());
        return 1;
    }
    const auto residentPeak = statusBytes ("VmHWM"), virtualAfter = statusBytes ("VmSize");
    std::printf ("%12d  %12.1f  %12.1f\n", announced, (double) (residentPeak - residentBefore) / (1024.0 * 1024.0),
                 (double) (virtualAfter - virtualBefore) / (1024.0 * 1024.0));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "--instance")
        return measure (std::atoi (argv[2]));

    std::printf ("%12s  %12s  %12s\n", "announced", "peak RSS MB", "virtual MB");
    std::fflush (stdout);
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    int status = 0;
    for (int announced : { 512, 8192, 16777216, 2147483647 })
    {
        const auto command = "\"" + self + "\" --instance " + juce::String (announced);
        if (std::system (command.toRawUTF8()) != 0)
            status = 1;
    }
    return status;
}

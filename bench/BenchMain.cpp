// Runs every benchmark, then prints each chain case against the floor (the two oversamplers
// with only the waveshapers between). The repetitions of all cases run interleaved in random
// order, and each case counts with its fastest repetition: on a shared machine other load only
// ever adds time, so the fastest run is the one it disturbed least, and floor and chain are
// measured under the same conditions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> cpuSecondsPerSample; // "Name/block" -> fastest CPU time per sample

    void ReportRuns (const std::vector<Run>& runs) override
    {
        // The console shows single runs and the aggregates of repeated ones.
        std::vector<Run> shown;
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
                shown.push_back (run);
        if (! shown.empty())
            ConsoleReporter::ReportRuns (shown);

        for (const auto& run : runs)
        {
            // Only the audio cases, whose first argument is the block size, are summarised.
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.run_name.args.empty()
                || ! std::isdigit (static_cast<unsigned char> (run.run_name.args[0])))
                continue;
            const double samples = static_cast<double> (run.iterations) * std::stod (run.run_name.args);
            const double perSample = run.cpu_accumulated_time / samples;
            const auto name = run.run_name.function_name + "/" + run.run_name.args;
            const auto it = cpuSecondsPerSample.find (name);
            if (it == cpuSecondsPerSample.end() || perSample < it->second)
                cpuSecondsPerSample[name] = perSample;
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    // Interleaved repetitions unless the command line says otherwise.
    std::vector<char*> args (argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of (args.begin(), args.end(),
                      [] (const char* a) { return std::strstr (a, "random_interleaving") != nullptr; }))
        args.insert (args.begin() + 1, interleave.data());
    int count = static_cast<int> (args.size());
    benchmark::Initialize (&count, args.data());
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    auto& t = reporter.cpuSecondsPerSample;
    const auto has = [&t] (const std::string& key) { return t.count (key) > 0; };
    constexpr double sampleRate = 48000.0;
    std::printf ("\n%-16s %6s %18s %14s\n", "case", "block", "audio s / CPU s", "x floor");
    for (const char* name : { "Floor", "ChainDefaults", "ChainEngaged", "ChainAutomated", "Vst3Engaged" })
        for (const char* block : { "64", "512" })
        {
            const auto key = std::string (name) + "/" + block;
            const auto floorKey = std::string ("Floor/") + block;
            if (! has (key) || ! has (floorKey))
                continue;
            std::printf ("%-16s %6s %18.1f %14.2f\n", name, block, 1.0 / (t[key] * sampleRate), t[key] / t[floorKey]);
        }
    std::printf ("\n%-22s %6s %18s %14s\n", "oversampling alone", "factor", "audio s / CPU s", "x framework");
    for (const char* factor : { "2", "4" })
        for (const char* name : { "FrameworkOversampling", "PairOversampling" })
        {
            const auto key = std::string (name) + "/512/" + factor;
            const auto frameworkKey = std::string ("FrameworkOversampling/512/") + factor;
            if (! has (key) || ! has (frameworkKey))
                continue;
            std::printf ("%-22s %6s %18.1f %14.2f\n", name, factor, 1.0 / (t[key] * sampleRate),
                         t[key] / t[frameworkKey]);
        }

    // Everything engaged, in the benchmark and through the VST3: against the floor at block 512,
    // and the cost per sample of other blocks against block 512.
    std::printf ("\n%-34s %12s %12s\n", "everything engaged", "in the bench", "via VST3");
    const auto ratio = [&] (const std::string& top, const std::string& bottom)
    {
        if (has (top) && has (bottom))
            std::printf (" %12.2f", t[top] / t[bottom]);
        else
            std::printf (" %12s", "-");
    };
    for (const char* block : { "512", "64" })
    {
        std::printf ("%-34s", (std::string ("x floor, block ") + block).c_str());
        for (const char* name : { "ChainEngaged/", "Vst3Engaged/" })
            ratio (name + std::string (block), std::string ("Floor/") + block);
        std::printf ("\n");
    }
    for (const char* block : { "64", "4096" })
    {
        std::printf ("%-34s", (std::string ("per sample, block ") + block + " / block 512").c_str());
        for (const char* name : { "ChainEngaged/", "Vst3Engaged/" })
            ratio (name + std::string (block), name + std::string ("512"));
        std::printf ("\n");
    }

    benchmark::Shutdown();
    return 0;
}

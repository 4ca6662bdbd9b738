// Runs every benchmark, then prints each chain case against the floor (the two oversamplers
// with only the waveshapers between), from the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> cpuSecondsPerSample; // "Name/block" -> median CPU time per sample

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.aggregate_name != "median" && run.run_type != Run::RT_Iteration)
                continue;
            const auto it = run.counters.find ("items_per_second");
            if (it == run.counters.end() || it->second.value <= 0.0)
                continue;
            auto name = run.run_name.function_name + "/" + run.run_name.args;
            if (run.aggregate_name == "median" || cpuSecondsPerSample.count (name) == 0)
                cpuSecondsPerSample[name] = 1.0 / it->second.value;
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    auto& t = reporter.cpuSecondsPerSample;
    constexpr double sampleRate = 48000.0;
    std::printf ("\n%-16s %6s %18s %14s\n", "case", "block", "audio s / CPU s", "x floor");
    for (const char* name : { "Floor", "ChainDefaults", "ChainEngaged", "ChainAutomated" })
        for (const char* block : { "64", "512" })
        {
            const auto key = std::string (name) + "/" + block;
            const auto floorKey = std::string ("Floor/") + block;
            if (t.count (key) == 0 || t.count (floorKey) == 0)
                continue;
            std::printf ("%-16s %6s %18.1f %14.2f\n", name, block, 1.0 / (t[key] * sampleRate), t[key] / t[floorKey]);
        }
    if (t.count ("ChainEngaged/64") && t.count ("ChainEngaged/512"))
        std::printf ("\nengaged, cost per sample at block 64 / block 512: %.2f\n", t["ChainEngaged/64"] / t["ChainEngaged/512"]);

    benchmark::Shutdown();
    return 0;
}

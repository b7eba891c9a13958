#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The console report, keeping each benchmark's median times so that a
// benchmark can be printed beside its floor, measured in the same run: only
// such ratios mean anything on a machine that is busy with other work.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median")
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            times[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "what / floor" for the two benchmarks (names with their
    // arguments, as "ShowNotes/1000"), by the clock and by processor time, with the goal beside it.
    void printRatio(const std::string &what, const std::string &floor, const char *goal) const
    {
        const auto a = times.find(what);
        const auto b = times.find(floor);
        if (a == times.end() || b == times.end() || b->second.real <= 0 || b->second.cpu <= 0)
            return;
        std::printf("%s / %s (medians, goal %s): %.2f by the clock, %.2f by processor time\n",
                    what.c_str(), floor.c_str(), goal, a->second.real / b->second.real,
                    a->second.cpu / b->second.cpu);
    }

    std::map<std::string, Times> times;
};

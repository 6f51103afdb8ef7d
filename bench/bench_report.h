// The benchmark programs' reporting beside the console table: every run's time per iteration,
// kept by name for the ratio lines a program prints after its runs; the --help text.
#pragma once

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// With --benchmark_repetitions a benchmark's figure is the median of its repetitions, kept under
// the benchmark's own name; its other aggregates (mean, spread) are not figures and are left out.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            ns[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The mean host time of one call of job over the state's iterations, in nanoseconds: what a
// benchmark compares with its peer's figure.
template <typename Job> double bench_mean_ns(benchmark::State& state, Job job) {
    double spent = 0;
    for (auto _ : state) {
        double t0 = double(bench_now_ns());
        job();
        spent += double(bench_now_ns()) - t0;
    }
    return spent / double(state.iterations());
}

// The file that --benchmark_out=FILE names, or "" (read before benchmark::Initialize takes the
// option out of argv).
inline std::string bench_out_path(int argc, char** argv) {
    const std::string flag = "--benchmark_out=";
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]).rfind(flag, 0) == 0) return std::string(argv[i]).substr(flag.size());
    return "";
}

// Adds one figure (nanoseconds per iteration) to the JSON report at path, made when the
// benchmark library wrote none: for a peer measured outside the library (another program) or a
// figure the program times itself. False when the report cannot be read or written.
inline bool bench_add_record(const std::string& path, const char* name, double ns) {
    if (path.empty()) return true;
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
    }
    char record[256];
    std::snprintf(record, sizeof record,
                  "{\"name\": \"%s\", \"run_name\": \"%s\", \"run_type\": \"iteration\", "
                  "\"iterations\": 1, \"real_time\": %.3f, \"cpu_time\": %.3f, \"time_unit\": \"ns\"}",
                  name, name, ns, ns);
    size_t list = text.find("\"benchmarks\"");
    size_t end = text.rfind(']');
    if (list == std::string::npos || end == std::string::npos || end < list) {
        text = std::string("{\"context\": {}, \"benchmarks\": [") + record + "]}\n";
    } else {
        size_t open = text.find('[', list);
        bool empty = text.find_first_not_of(" \t\r\n", open + 1) == end;
        text.insert(end, std::string(empty ? "" : ", ") + record);
    }
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// True (after printing usage) when the arguments ask for --help.
inline bool bench_help(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help") {
            std::fputs(usage, stdout);
            return true;
        }
    return false;
}

// Runs the command line's benchmarks and prints "label: R" with R the time of the run whose name
// starts with ours over that of the run whose name starts with peer (nothing when either is
// missing).
inline void run_benchmarks_with_ratio(int argc, char** argv, const char* ours, const char* peer,
                                      const char* label) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double ours_ns = 0, peer_ns = 0;
    for (auto& [name, t] : rep.ns) {
        if (name.rfind(ours, 0) == 0) ours_ns = t;
        if (name.rfind(peer, 0) == 0) peer_ns = t;
    }
    if (ours_ns > 0 && peer_ns > 0) std::printf("\n%s: %.1f\n", label, ours_ns / peer_ns);
    benchmark::Shutdown();
}

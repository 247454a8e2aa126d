// RatioReporter: the console reporter plus each benchmark's time per iteration, so a benchmark program
// can print "ours / baseline" ratios measured in the same run. Keyed by the benchmark's function name.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qvbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // CPU time instead of real time (benchmarks that never wait).
  explicit RatioReporter(bool cpuTime = false) : cpuTime_(cpuTime) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        // In seconds: the two sides of a ratio may report in different units.
        times_[r.run_name.function_name] = (cpuTime_ ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime()) /
                                           benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }

  // ours / base, or 0 when either did not run.
  double Ratio(const std::string& ours, const std::string& base) const {
    auto a = times_.find(ours), b = times_.find(base);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return 0;
    return a->second / b->second;
  }

 private:
  bool cpuTime_;
  std::map<std::string, double> times_;
};

}  // namespace qvbench

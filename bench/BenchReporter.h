#pragma once
// The reporting every benchmark program here shares: a figure of work that
// failed or did nothing measures nothing, so each benchmark that found its work
// failed (SkipWithError, with the reason) is listed again after the table, and
// the program exits non-zero. A program's goals are judged after the table
// too, each "met" or "MISSED"; a missed one makes the exit status 2.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

namespace halvery::bench {

// A goal: one benchmark's counter at most `most`.
struct Goal {
  std::string what;     // the figure, in words
  std::string counter;  // "function/args:counter", e.g. "BM_Search/500:x_parse" or "BM_Scaling/:growth"
  double most = 0;
  int decimals = 3;         // the figure's; 0 for a count
  std::string unit = " x";  // after the figure and the goal: " x" for a ratio, empty for a count
};

class Reporter : public benchmark::ConsoleReporter {
 public:
  explicit Reporter(std::vector<Goal> goals = {}) : m_goals(std::move(goals)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) {
        // Each repetition of a failed benchmark fails alike: listed once.
        std::string line = run.run_name.str() + ": " + run.error_message;
        if (std::find(m_failed.begin(), m_failed.end(), line) == m_failed.end())
          m_failed.push_back(std::move(line));
        continue;
      }
      // With repetitions, the goals take the median of their medians.
      if (run.repetitions > 1 && !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
        continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      for (const auto& [counter, value] : run.counters) m_counters[name + ":" + counter] = value.value;
    }
  }

  void Finalize() override {
    if (!m_goals.empty()) {
      std::ostream& out = GetOutputStream();
      out << "\nGoals:\n";
      for (const Goal& goal : m_goals) judge(out, goal);
      afterGoals(out);
      out.flush();
    }
    ConsoleReporter::Finalize();
    if (m_failed.empty()) return;
    std::ostream& out = GetErrorStream();
    out << "\nFAILED: " << m_failed.size() << " benchmark(s) measured nothing, their work failed:\n";
    for (const std::string& line : m_failed) out << "  " << line << "\n";
    out.flush();
  }

  bool anyFailed() const { return !m_failed.empty(); }
  // Whether this run measured a goal's figure over it; a goal not measured (left out by a filter, or its
  // benchmark failed) is no miss.
  bool anyMissed() const { return m_missed; }

  // A counter of a benchmark that measured its work, named as Goal::counter.
  std::optional<double> counter(const std::string& name) const {
    const auto found = m_counters.find(name);
    if (found == m_counters.end()) return std::nullopt;
    return found->second;
  }

  // The library's --benchmark_color reaches only the reporter it makes itself:
  // read here from the command line, colour where the output is a terminal
  // unless it says otherwise (the library's "auto").
  void chooseColour(int argc, char** argv) {
    bool colour = isatty(STDOUT_FILENO) != 0;
    const std::string_view flag = "--benchmark_color=";
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (!arg.starts_with(flag)) continue;
      const std::string_view value = arg.substr(flag.size());
      if (value == "true" || value == "yes" || value == "1") colour = true;
      if (value == "false" || value == "no" || value == "0") colour = false;
    }
    output_options_ = colour ? OO_ColorTabular : OO_Tabular;
  }

 protected:
  // What a program adds below its goals, from its counters.
  virtual void afterGoals(std::ostream&) {}

 private:
  void judge(std::ostream& out, const Goal& goal) {
    char line[400];
    const std::optional<double> value = counter(goal.counter);
    if (!value) {
      std::snprintf(line, sizeof line, "  %s: not measured in this run (goal <= %g%s)\n", goal.what.c_str(),
                    goal.most, goal.unit.c_str());
    } else {
      const bool met = *value <= goal.most;
      m_missed = m_missed || !met;
      std::snprintf(line, sizeof line, "  %s: %.*f%s (goal <= %g%s): %s\n", goal.what.c_str(), goal.decimals,
                    *value, goal.unit.c_str(), goal.most, goal.unit.c_str(), met ? "met" : "MISSED");
    }
    out << line;
  }

  std::vector<Goal> m_goals;
  std::vector<std::string> m_failed;
  std::map<std::string, double> m_counters;
  bool m_missed = false;
};

// Runs the benchmarks the command line picks, reporting through `reporter`.
// 0 when each of them measured its work and met its goals; 1 when one failed,
// when none ran (a filter that matches nothing) or when an argument was not
// understood; else 2 when a goal was missed (goals hold on a quiet machine, and
// a loaded one can miss them, which the figures then show).
inline int runBenchmarks(int argc, char** argv, Reporter& reporter) {
  reporter.chooseColour(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (ran == 0) {
    reporter.GetErrorStream() << "FAILED: no benchmark ran\n";
    return 1;
  }
  if (reporter.anyFailed()) return 1;
  return reporter.anyMissed() ? 2 : 0;
}

}  // namespace halvery::bench

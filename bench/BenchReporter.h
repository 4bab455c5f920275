#pragma once
// The reporting every benchmark program here shares: a figure of work that
// failed or did nothing measures nothing, so each benchmark that found its work
// failed (SkipWithError, with the reason) is listed again after the table, and
// the program exits non-zero.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace halvery::bench {

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!run.error_occurred) continue;
      // Each repetition of a failed benchmark fails alike: listed once.
      std::string line = run.run_name.str() + ": " + run.error_message;
      if (std::find(m_failed.begin(), m_failed.end(), line) == m_failed.end())
        m_failed.push_back(std::move(line));
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (m_failed.empty()) return;
    std::ostream& out = GetErrorStream();
    out << "\nFAILED: " << m_failed.size() << " benchmark(s) measured nothing, their work failed:\n";
    for (const std::string& line : m_failed) out << "  " << line << "\n";
    out.flush();
  }

  bool anyFailed() const { return !m_failed.empty(); }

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

 private:
  std::vector<std::string> m_failed;
};

// Runs the benchmarks the command line picks, reporting through `reporter`.
// 0 when each of them measured its work; 1 when one failed, when none ran (a
// filter that matches nothing) or when an argument was not understood.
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
  return reporter.anyFailed() ? 1 : 0;
}

}  // namespace halvery::bench

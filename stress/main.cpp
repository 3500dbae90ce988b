// qvo_stress: uses the library as a long-running service does, on several threads at once, for a given
// time, injecting faults at random; counts every message and record, samples the process's resources,
// and ends with tables and a non-zero exit when something was lost or grew.
//   qvo_stress [--minutes N] [--work DIR] [--log-dir DIR] [--fillable] [--sample SECONDS] [--seed N]
//   --work DIR     files, logs (unless --log-dir), the captured standard error, samples.csv (default: ./stress-work)
//   --log-dir DIR  the logs' folder; with --fillable it is a small file system of its own that the run fills
//                  and frees again
// Started with --child it is the other end of a pipe exchange.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "stress.h"

namespace {

namespace fs = std::filesystem;
using stress::Sample;

int usage() {
  std::cerr << "usage: qvo_stress [--minutes N] [--work DIR] [--log-dir DIR] [--fillable] [--sample SECONDS] [--seed N]\n";
  return 2;
}

// What the growth check compares and how much it lets pass.
struct Resource {
  char const* name;
  long long Sample::*field;
  long long absolute;  // tolerance
  double relative;     // tolerance, times the level after the warm-up
};
Resource const kResources[] = {
    {"resident memory (KiB)", &Sample::rssKiB, 4096, 0.05},
    {"descriptors or handles", &Sample::handles, 3, 0},
    {"threads", &Sample::threads, 2, 0},
    {"pipe entries", &Sample::pipes, 0, 0},
    {"temporary files", &Sample::tempFiles, 2, 0},
    {"uncollected children", &Sample::zombies, 0, 0},
};

// The warm-up: a fifth of the run, at least 20 s, at most 5 minutes.
double warmUpSeconds() { return std::min(300.0, std::max(20.0, stress::settings().minutes * 60 * 0.2)); }

long long minimumOf(std::vector<Sample> const& s, std::size_t from, std::size_t to, long long Sample::*field) {
  long long m = -1;
  for (std::size_t i = from; i < to; ++i) {
    if (s[i].*field < 0) continue;
    if (m < 0 || s[i].*field < m) m = s[i].*field;
  }
  return m;
}

// Growth after the warm-up: the lowest level of the last third of the samples against the lowest level
// of the first third (lowest, because short-lived threads, children, pipes and files come and go between
// samples, while a leak raises the floor).
bool reportGrowth(std::vector<Sample> const& samples, std::ostream& out) {
  std::size_t first = 0;
  while (first < samples.size() && samples[first].seconds < warmUpSeconds()) ++first;
  std::size_t const n = samples.size() - first;
  out << "\ngrowth after the warm-up (" << warmUpSeconds() << " s): lowest of the last third of the samples "
      << "less lowest of the first third\n";
  if (n < 3) {
    out << "  too few samples after the warm-up to tell (" << n << ")\n";
    return true;
  }
  bool ok = true;
  std::size_t const third = n / 3;
  for (Resource const& r : kResources) {
    long long const before = minimumOf(samples, first, first + third, r.field);
    long long const after = minimumOf(samples, samples.size() - third, samples.size(), r.field);
    char line[200];
    if (before < 0 || after < 0) {
      std::snprintf(line, sizeof line, "  %-24s not measured here\n", r.name);
      out << line;
      continue;
    }
    long long const tolerance = r.absolute + static_cast<long long>(r.relative * static_cast<double>(before));
    bool const grew = after - before > tolerance;
    std::snprintf(line, sizeof line, "  %-24s %10lld -> %10lld  %+8lld  (tolerance %lld)  %s\n", r.name, before, after,
                  after - before, tolerance, grew ? "GREW" : "ok");
    out << line;
    if (grew) ok = false;
  }
  return ok;
}

void printSamples(std::vector<Sample> const& samples, std::ostream& out) {
  out << "\nresources (" << samples.size() << " samples every " << stress::settings().sampleSeconds
      << " s; about 15 shown, all in samples.csv)\n";
  out << "   time s   memory KiB  handles  threads    pipes  temp files  children\n";
  std::size_t const step = std::max<std::size_t>(1, samples.size() / 14);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i % step != 0 && i + 1 != samples.size()) continue;
    Sample const& s = samples[i];
    char line[200];
    std::snprintf(line, sizeof line, "  %7.0f %12lld %8lld %8lld %8lld %11lld %9lld\n", s.seconds, s.rssKiB, s.handles,
                  s.threads, s.pipes, s.tempFiles, s.zombies);
    out << line;
  }
}

void writeCsv(std::vector<Sample> const& samples, std::string const& path) {
  std::ofstream csv(path);
  csv << "# warm-up " << warmUpSeconds() << "\n";
  csv << "seconds,rss_kib,handles,threads,pipes,temp_files,children\n";
  for (Sample const& s : samples) {
    csv << s.seconds << "," << s.rssKiB << "," << s.handles << "," << s.threads << "," << s.pipes << ","
        << s.tempFiles << "," << s.zombies << "\n";
  }
}

void printCounts(char const* title, std::map<std::string, std::uint64_t> const& counts, std::ostream& out) {
  out << "\n" << title << "\n";
  if (counts.empty()) out << "  none\n";
  for (auto const& c : counts) {
    char line[300];
    std::snprintf(line, sizeof line, "  %12llu  %s\n", static_cast<unsigned long long>(c.second), c.first.c_str());
    out << line;
  }
}

// The log's own reports on standard error, by kind.
std::map<std::string, std::uint64_t> standardErrorReports(std::string const& path, std::vector<std::string>& other) {
  std::map<std::string, std::uint64_t> kinds;
  char const* const known[] = {"Fail to write to log file", "Cannot make a backup of the log",
                               "Cannot remove previous backup of the log", "Cannot close current log"};
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    bool found = false;
    for (char const* k : known) {
      if (line.find(k) != std::string::npos) {
        kinds[std::string("\"") + k + "...\""] += 1;
        found = true;
      }
    }
    if (!found && !line.empty()) {
      kinds["other lines"] += 1;
      if (other.size() < 10) other.push_back(line);
    }
  }
  return kinds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return stress::childMain(argc - 2, argv + 2);
  stress::Settings& s = stress::settings();
  s.workDir = "stress-work";
  s.seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    std::string const a = argv[i];
    bool const more = i + 1 < argc;
    if (a == "--minutes" && more) {
      s.minutes = std::atof(argv[++i]);
    } else if (a == "--work" && more) {
      s.workDir = argv[++i];
    } else if (a == "--log-dir" && more) {
      s.logDir = argv[++i];
    } else if (a == "--sample" && more) {
      s.sampleSeconds = std::atof(argv[++i]);
    } else if (a == "--seed" && more) {
      s.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--fillable") {
      s.fillable = true;
    } else {
      return usage();
    }
  }
  if (s.logDir.empty()) s.logDir = s.workDir + "/logs";
  s.self = stress::selfPath();
  s.prefix = "qvostress" + std::to_string(stress::processId());
  std::error_code e;
  fs::create_directories(s.workDir, e);
  fs::create_directories(s.logDir, e);
  std::string const stderrPath = s.workDir + "/stderr.txt";
  if (!stress::redirectStandardError(stderrPath)) std::cout << "standard error stays on the terminal\n";
  std::cout << "qvo_stress: " << s.minutes << " min, seed " << s.seed << ", work folder " << s.workDir
            << ", logs in " << s.logDir << (s.fillable ? " (a small file system that the run fills)" : "")
            << std::endl;

  std::vector<std::thread> workers;
  std::vector<std::pair<char const*, std::function<void(unsigned)>>> const kinds = {
      {"pipes", stress::pipeWorker},   {"pipes", stress::pipeWorker},   {"files", stress::fileWorker},
      {"vanisher", stress::vanisher},  {"logs", stress::logWorker},     {"threads", stress::threadWorker},
      {"strings", stress::stringWorker}};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    auto const& fn = kinds[i].second;
    unsigned const id = static_cast<unsigned>(i);
    workers.emplace_back([fn, id] { fn(id); });
  }
  // The watchdog runs until everything has ended, also while the workers finish.
  std::atomic<bool> watching{true};
  std::thread watchdog([&watching] {
    while (watching.load()) {
      stress::watchdogRound();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });

  std::vector<Sample> samples;
  double nextSample = 0;
  double nextProgress = 60;
  while (stress::running()) {
    double const now = stress::elapsedSeconds();
    if (now >= nextSample) {
      samples.push_back(stress::takeSample());
      nextSample += s.sampleSeconds;
    }
    if (now >= nextProgress) {
      auto const bads = stress::tally().bads();
      std::uint64_t findings = 0;
      for (auto const& b : bads) findings += b.second;
      Sample const& last = samples.back();
      std::printf("  %5.1f min: memory %lld KiB, %lld handles, %lld threads, %lld pipe entries; %llu findings\n",
                  now / 60, last.rssKiB, last.handles, last.threads, last.pipes,
                  static_cast<unsigned long long>(findings));
      std::fflush(stdout);
      nextProgress += 60;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (std::thread& t : workers) t.join();
  watching.store(false);
  watchdog.join();

  // After the run: nothing of it may be left.
  Sample const after = stress::takeSample();
  if (after.pipes > 0) stress::tally().bad("pipe entries left after the run", std::to_string(after.pipes));
  if (after.zombies > 0) stress::tally().bad("children left uncollected after the run", std::to_string(after.zombies));

  std::ostream& out = std::cout;
  std::vector<std::string> otherLines;
  printCounts("work done", stress::tally().works(), out);
  printCounts("faults injected (and, indented, how the library reported them)", stress::tally().faults(), out);
  printCounts("the log's reports on standard error", standardErrorReports(stderrPath, otherLines), out);
  for (std::string const& l : otherLines) out << "    " << l << "\n";
  printSamples(samples, out);
  bool const steady = reportGrowth(samples, out);
  writeCsv(samples, s.workDir + "/samples.csv");
  auto const bads = stress::tally().bads();
  printCounts("findings: lost, duplicated, reordered or corrupt messages and records, hangs, wrong reports", bads, out);
  for (std::string const& d : stress::tally().details()) out << "    " << d << "\n";
  bool const passed = bads.empty() && steady;
  out << "\n" << (passed ? "PASSED" : "FAILED") << ": " << (bads.empty() ? "nothing lost" : "findings above") << ", "
      << (steady ? "no growth" : "growth above") << " (" << s.minutes << " min, seed " << s.seed << ")\n";
  return passed ? 0 : 1;
}

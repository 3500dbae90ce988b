// The stress run's shared pieces: its settings, the tally of work, faults and findings, the framed and
// checksummed messages, a random source per thread, the hang watchdog and the resource probes.
#ifndef QVOBASE_STRESS_STRESS_H
#define QVOBASE_STRESS_STRESS_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace stress {

// --- settings --------------------------------------------------------------------------------------------
struct Settings {
  double minutes = 3;          // how long the workers run
  double sampleSeconds = 5;    // resource samples
  std::string workDir;         // files, logs (unless logDir), the captured standard error, the samples
  std::string logDir;          // the logs' folder: a small file system of its own that faults fill
  std::string self;            // this program, to start as a child
  std::string prefix;          // pipe names of this run start with it
  unsigned seed = 0;
  bool fillable = false;       // logDir is a small file system that the run may fill
};
Settings& settings();

// --- the tally -------------------------------------------------------------------------------------------
// Three columns of named counts: work done, faults injected (with how the library reported each), and
// findings. Any finding fails the run.
class Tally {
 public:
  void work(std::string const& what, std::uint64_t n = 1) { add(m_work, what, n); }
  void fault(std::string const& what, std::uint64_t n = 1) { add(m_faults, what, n); }
  void bad(std::string const& what, std::string const& detail = std::string());
  std::map<std::string, std::uint64_t> works() const { return copy(m_work); }
  std::map<std::string, std::uint64_t> faults() const { return copy(m_faults); }
  std::map<std::string, std::uint64_t> bads() const { return copy(m_bad); }
  std::vector<std::string> details() const;

 private:
  void add(std::map<std::string, std::uint64_t>& m, std::string const& what, std::uint64_t n) {
    std::lock_guard<std::mutex> g(m_lock);
    m[what] += n;
  }
  std::map<std::string, std::uint64_t> copy(std::map<std::string, std::uint64_t> const& m) const {
    std::lock_guard<std::mutex> g(m_lock);
    return m;
  }
  mutable std::mutex m_lock;
  std::map<std::string, std::uint64_t> m_work, m_faults, m_bad;
  std::vector<std::string> m_details;  // the first findings, with what was seen
};
Tally& tally();

// True until the run's time is up (or a stop was asked).
bool running();
void requestStop();
double elapsedSeconds();

// --- randomness ------------------------------------------------------------------------------------------
// One generator per thread, seeded from the run's seed and the thread's number.
class Random {
 public:
  explicit Random(unsigned stream) : m_engine(settings().seed * 1000003u + stream) {}
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_engine) < p; }
  double real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_engine); }
  std::string letters(int n);

 private:
  std::mt19937 m_engine;
};

// --- checksums and frames --------------------------------------------------------------------------------
std::uint32_t checksum(void const* data, std::size_t size, std::uint32_t seed = 2166136261u);

// A message between the run and a child: a header (magic, sequence number, payload length, checksum of the
// sequence number and the payload) and the payload. An end frame has the length kEndLength and no payload.
struct FrameHeader {
  std::uint32_t magic;
  std::uint32_t seq;
  std::uint32_t length;
  std::uint32_t sum;
};
constexpr std::uint32_t kMagic = 0x5156534Fu;
constexpr std::uint32_t kEndLength = 0xFFFFFFFFu;
// The bytes of a frame with `seq` and `payload`.
std::string makeFrame(std::uint32_t seq, std::string const& payload);
std::string makeEndFrame(std::uint32_t seq);
// Checks a received header and payload; false for a frame that is not whole and intact.
bool frameIntact(FrameHeader const& h, std::string const& payload);

// --- watchdog --------------------------------------------------------------------------------------------
// An operation that may block registers itself with a limit; when it runs past the limit the watchdog
// counts a hang and calls `unblock` (a pipe's Close from another thread, a child's Kill) once.
class Watch {
 public:
  Watch(std::string what, double limitSeconds, std::function<void()> unblock);
  ~Watch();
  Watch(Watch const&) = delete;
  Watch& operator=(Watch const&) = delete;
  bool fired() const { return m_fired.load(); }

 private:
  friend void watchdogRound();
  std::string m_what;
  std::chrono::steady_clock::time_point m_deadline;
  std::function<void()> m_unblock;
  std::atomic<bool> m_fired{false};
};
void watchdogRound();

// --- the workers (workers_*.cpp) -------------------------------------------------------------------------
void pipeWorker(unsigned id);
void fileWorker(unsigned id);
void vanisher(unsigned id);
void logWorker(unsigned id);
void threadWorker(unsigned id);
void stringWorker(unsigned id);
// The child's side of an exchange (argv after "--child"); returns the exit code.
int childMain(int argc, char** argv);

// --- the operating system (resources_posix.cpp / resources_win32.cpp) -----------------------------------
struct Sample {
  double seconds = 0;
  long long rssKiB = -1;     // resident memory
  long long handles = -1;    // open descriptors (Linux) or handles (Windows)
  long long threads = -1;
  long long pipes = -1;      // this run's entries in the pipe directory (Linux) or pipe names (Windows)
  long long tempFiles = -1;  // entries below the work folder and this run's names in the temp folder
  long long zombies = -1;    // ended children not collected (Linux)
};
Sample takeSample();
// The files below `dir` (recursive), or its entries whose names start with `prefix`; 0 for a folder not made yet.
long long entries(std::string const& dir, std::string const& prefix, bool recursive);
std::string selfPath();
std::string tempDirectory();
int processId();
// Makes the file read-only (true) or writable again; false when the system refused.
bool setReadOnly(std::string const& path, bool readOnly);
// The native form of a path for the library's file classes (backslashes on Windows).
std::string nativePath(std::string const& path);
// Standard error goes to `path` from here on, for this process and the children it starts.
bool redirectStandardError(std::string const& path);

}  // namespace stress

#endif  // QVOBASE_STRESS_STRESS_H

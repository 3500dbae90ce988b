// The stress run's shared pieces: settings, tally, clock, randomness, frames and the watchdog.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>

#include "stress.h"

namespace stress {

// Created on first call and shared by every thread; main fills it in before any worker starts.
Settings& settings() {
  static Settings s;
  return s;
}

// Counts every finding, but keeps text and prints only the first 40, so a flood of one fault
// cannot swamp the report; the lock also keeps the printed lines from interleaving.
void Tally::bad(std::string const& what, std::string const& detail) {
  std::lock_guard<std::mutex> g(m_lock);
  m_bad[what] += 1;
  if (m_details.size() < 40) {
    char when[32];
    std::snprintf(when, sizeof when, "%8.1f s ", elapsedSeconds());
    m_details.push_back(when + what + (detail.empty() ? "" : ": " + detail));
    // Said at once too, so that a long run shows what it found while it goes on.
    std::printf("  finding at %s\n", m_details.back().c_str());
    std::fflush(stdout);
  }
}

// Returns a copy taken under the lock, so the caller can read it while workers keep reporting.
std::vector<std::string> Tally::details() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_details;
}

Tally& tally() {
  static Tally t;
  return t;
}

namespace {
// Set once when the program's statics are initialized, so elapsed time runs from about the start
// of the process.
std::chrono::steady_clock::time_point const g_start = std::chrono::steady_clock::now();
std::atomic<bool> g_stop{false};
}  // namespace

double elapsedSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}
// Ends on a stop request or on the time limit, e.g. minutes = 3 gives 180 s.
bool running() { return !g_stop.load() && elapsedSeconds() < settings().minutes * 60; }
void requestStop() { g_stop.store(true); }

// Each character is one of the 62 letters and digits; index 61 is the last, and the terminating
// null is never picked.
std::string Random::letters(int n) {
  static char const alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s(static_cast<std::size_t>(n), 'a');
  for (char& c : s) c = alphabet[between(0, 61)];
  return s;
}

// XORs each byte into the hash, then multiplies, so both the bytes and their order change the
// result.
std::uint32_t checksum(void const* data, std::size_t size, std::uint32_t seed) {
  std::uint32_t h = seed;
  auto const* p = static_cast<unsigned char const*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

namespace {
// Chains the two checksums: the header words give the seed for the payload's checksum, so the same
// payload under another sequence number or length gets another sum.
std::uint32_t frameSum(std::uint32_t seq, std::uint32_t length, std::string const& payload) {
  std::uint32_t const words[2] = {seq, length};
  return checksum(payload.data(), payload.size(), checksum(words, sizeof words));
}
std::string headerBytes(FrameHeader const& h) {
  std::string bytes(sizeof h, '\0');
  std::memcpy(&bytes[0], &h, sizeof h);
  return bytes;
}
}  // namespace

std::string makeFrame(std::uint32_t seq, std::string const& payload) {
  auto const length = static_cast<std::uint32_t>(payload.size());
  FrameHeader const h{kMagic, seq, length, frameSum(seq, length, payload)};
  return headerBytes(h) + payload;
}

std::string makeEndFrame(std::uint32_t seq) {
  // An end frame is a header with no payload; its sum covers only the sequence number and
  // kEndLength.
  FrameHeader const h{kMagic, seq, kEndLength, frameSum(seq, kEndLength, std::string())};
  return headerBytes(h);
}

bool frameIntact(FrameHeader const& h, std::string const& payload) {
  if (h.magic != kMagic) return false;
  // End frames skip the length check, since their length field is a marker rather than a byte
  // count.
  if (h.length != kEndLength && h.length != payload.size()) return false;
  return h.sum == frameSum(h.seq, h.length, payload);
}

// --- watchdog --------------------------------------------------------------------------------------------
namespace {
std::mutex g_watchLock;
std::list<Watch*> g_watches;
}  // namespace

// The limit is truncated to whole milliseconds, e.g. 2.5 s gives 2500 ms.
Watch::Watch(std::string what, double limitSeconds, std::function<void()> unblock)
    : m_what(std::move(what)),
      m_deadline(std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<long long>(limitSeconds * 1000))),
      m_unblock(std::move(unblock)) {
  std::lock_guard<std::mutex> g(g_watchLock);
  g_watches.push_back(this);
}

// Unregistering under the lock means a round never reaches a Watch that has already been
// destroyed.
Watch::~Watch() {
  std::lock_guard<std::mutex> g(g_watchLock);
  g_watches.remove(this);
}

// unblock runs with g_watchLock held, so it must not create or destroy a Watch.
void watchdogRound() {
  std::lock_guard<std::mutex> g(g_watchLock);
  auto const now = std::chrono::steady_clock::now();
  for (Watch* w : g_watches) {
    if (w->m_fired.load() || now < w->m_deadline) continue;
    // Marked before unblock is called, so each Watch counts one hang and unblocks once, however
    // many rounds pass.
    w->m_fired.store(true);
    tally().bad("hang", w->m_what);
    if (w->m_unblock) w->m_unblock();
  }
}

// Recursive mode counts every non-folder entry and ignores prefix. Flat mode counts folders too,
// and an empty prefix matches every entry.
long long entries(std::string const& dir, std::string const& prefix, bool recursive) {
  namespace fs = std::filesystem;
  std::error_code e;
  long long count = 0;
  if (recursive) {
    for (auto it = fs::recursive_directory_iterator(dir, e); !e && it != fs::recursive_directory_iterator();
         it.increment(e)) {
      if (!it->is_directory(e)) ++count;
    }
  } else {
    for (auto it = fs::directory_iterator(dir, e); !e && it != fs::directory_iterator(); it.increment(e)) {
      if (it->path().filename().string().compare(0, prefix.size(), prefix) == 0) ++count;
    }
  }
  return e ? 0 : count;  // a folder not made yet holds nothing
}

}  // namespace stress

// Logs: a threaded and a synchronous log with a small size limit (a rollover every few dozen records),
// every record numbered and summed and read back from the file and its backup; faults: the log file
// removed or made read-only under the running log, and the log's folder made full and freed again.
// Records written while a fault lasts, until the log is seen writing to its file again, may be lost
// (the log reports that on standard error); every other record must be there once, whole, in order.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "QVOLog.h"
#include "stress.h"

namespace stress {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kSizeLimit = 16384;
constexpr int kCheckEvery = 25;  // records between two checks: well under one file's worth

struct LogUnderTest {
  std::string label;
  std::string path, circ;
  std::unique_ptr<qvo::Log> log;
  bool threaded = false;
  std::uint32_t next = 1;
  std::uint32_t checkedUpTo = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> excused;  // sequence numbers a fault may have lost
  bool inWindow = false;
  std::uint32_t windowStart = 0;
  bool windowTouched = false;  // a fault window overlapped the records since the last check
  std::set<std::string> cutLines;  // lines a fault cut (a full folder ends a write part-way), met before
  int sinceCheck = 0;

  bool isExcused(std::uint32_t seq) const {
    if (inWindow && seq >= windowStart) return true;
    for (auto const& e : excused) {
      if (seq >= e.first && seq <= e.second) return true;
    }
    return false;
  }
};

std::string fileText(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeRecord(LogUnderTest& l, Random& r) {
  std::uint32_t const seq = l.next++;
  std::string const payload = r.letters(r.between(10, 160));
  std::uint32_t const sum = checksum(payload.data(), payload.size(), seq);
  l.log->trace("STRESS", qvo::TRACE_INFO, "stress", 1, "seq=%u sum=%08x %s", static_cast<unsigned>(seq),
               static_cast<unsigned>(sum), payload.c_str());
  tally().work(l.threaded ? "records written to the threaded log" : "records written to the synchronous log");
}

// Parses one text line of a record: true with its number when it is whole and its sum holds.
bool parseLine(std::string const& line, std::uint32_t& seq, bool& numbered) {
  numbered = false;
  unsigned s = 0, sum = 0;
  int used = 0;
  if (std::sscanf(line.c_str(), "\tseq=%u sum=%8x %n", &s, &sum, &used) < 2 || used == 0) {
    numbered = std::sscanf(line.c_str(), "\tseq=%u", &s) == 1;
    seq = s;
    return false;
  }
  numbered = true;
  seq = s;
  std::string const payload = line.substr(static_cast<std::size_t>(used));
  return checksum(payload.data(), payload.size(), s) == sum;
}

void check(LogUnderTest& l) {
  if (l.threaded) l.log->sync();
  std::string const text = fileText(l.circ) + "\n" + fileText(l.path);
  std::vector<std::uint32_t> seen;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::uint32_t seq = 0;
    bool numbered = false;
    bool const record = line.compare(0, 5, "\tseq=") == 0;
    if (record && parseLine(line, seq, numbered)) {
      seen.push_back(seq);
      continue;
    }
    if (!record && line.find("seq=") == std::string::npos) continue;  // a header or an empty line
    // A line that is not whole: a fault that overlapped the records since the last check may have cut
    // it (its number may then be cut too); it stays in the files for a while and is known from then on.
    if (l.cutLines.count(line) != 0) continue;
    if (l.windowTouched || (numbered && l.isExcused(seq))) {
      if (l.cutLines.size() < 4096) l.cutLines.insert(line);
      tally().work("log lines cut by a fault, while it lasted");
      continue;
    }
    tally().bad("log record corrupt", l.label + ": " + line.substr(0, 80));
  }
  std::set<std::uint32_t> present;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i > 0 && seen[i] <= seen[i - 1] && !(l.isExcused(seen[i]) && l.isExcused(seen[i - 1]))) {
      tally().bad(seen[i] == seen[i - 1] ? "log record duplicated" : "log records out of order",
                  l.label + ": " + std::to_string(seen[i]) + " after " + std::to_string(seen[i - 1]));
    }
    present.insert(seen[i]);
  }
  std::uint32_t const last = l.next - 1;
  std::uint32_t const oldest = present.empty() ? last + 1 : *present.begin();
  for (std::uint32_t s = l.checkedUpTo + 1; s <= last; ++s) {
    if (present.count(s) != 0 || l.isExcused(s)) continue;
    tally().bad(s < oldest ? "log records rolled away before they were checked" : "log record lost",
                l.label + ": " + std::to_string(s));
  }
  tally().work("log checks (file and backup read back)");
  l.checkedUpTo = last;
  l.windowTouched = l.inWindow;
  l.sinceCheck = 0;
}

void openWindow(LogUnderTest& l) {
  if (l.threaded) l.log->sync();
  check(l);  // everything before the fault is checked before the fault can take it away
  l.inWindow = true;
  l.windowTouched = true;
  l.windowStart = l.next;
}

// Writes records until the last one is seen in the log file, then closes the fault's window. False
// (a finding) when the log does not come back.
bool heal(LogUnderTest& l, Random& r, std::string const& fault) {
  for (int i = 0; i < 4000; ++i) {
    writeRecord(l, r);
    if (l.threaded) l.log->sync();
    std::uint32_t const last = l.next - 1;
    if (fileText(l.path).find("\tseq=" + std::to_string(last) + " ") != std::string::npos) {
      l.excused.emplace_back(l.windowStart, last);
      if (l.excused.size() > 64) l.excused.erase(l.excused.begin());
      l.inWindow = false;
      check(l);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  tally().bad("the log did not write to its file again after the fault", l.label + ": " + fault);
  return false;
}

void writeSome(std::vector<LogUnderTest*> const& logs, Random& r, int count) {
  for (int i = 0; i < count; ++i) {
    for (LogUnderTest* l : logs) writeRecord(*l, r);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Fills the log folder's file system; returns the filler's path.
std::string fill() {
  std::string const path = settings().logDir + "/filler";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return path;
  std::string const block(65536, 'f');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fflush(f);
  // A last few bytes, so that not even a short line fits.
  for (int i = 0; i < 4096 && std::fputc('f', f) != EOF && std::fflush(f) == 0; ++i) {
  }
  std::fclose(f);
  return path;
}

void injectFault(std::vector<LogUnderTest*> const& logs, Random& r) {
  int const kind = settings().fillable ? r.between(0, 2) : r.between(0, 1);
  if (kind == 2) {
    for (LogUnderTest* l : logs) openWindow(*l);
    std::string const filler = fill();
    tally().fault("log folder full (both logs), then freed");
    writeSome(logs, r, r.between(20, 200));
    std::error_code ignored;
    fs::remove(filler, ignored);
    for (LogUnderTest* l : logs) heal(*l, r, "folder full");
    return;
  }
  LogUnderTest& l = *logs[static_cast<std::size_t>(r.between(0, static_cast<int>(logs.size()) - 1))];
  openWindow(l);
  if (kind == 0) {
    if (std::remove(l.path.c_str()) == 0) {
      tally().fault("log file removed under the running log (" + l.label + ")");
    } else {
      tally().fault("log file removal refused by the system, the log open (" + l.label + ")");
    }
    writeSome({&l}, r, r.between(5, 60));
    heal(l, r, "file removed");
  } else {
    bool const made = setReadOnly(l.path, true);
    tally().fault(std::string(made ? "log file made read-only" : "log file could not be made read-only") +
                  " under the running log (" + l.label + ")");
    writeSome({&l}, r, r.between(20, 300));
    setReadOnly(l.path, false);
    setReadOnly(l.circ, false);
    heal(l, r, "file read-only");
  }
}

}  // namespace

void logWorker(unsigned id) {
  Random r(400 + id);
  std::string const dir = settings().logDir;
  LogUnderTest logs[2];
  for (int i = 0; i < 2; ++i) {
    LogUnderTest& l = logs[i];
    l.threaded = i == 0;
    l.label = l.threaded ? "threaded log" : "synchronous log";
    std::string const base = l.threaded ? "threaded" : "synchronous";
    l.path = dir + "/" + base + ".log";
    l.circ = dir + "/" + base + "_circ.log";
    l.log = std::make_unique<qvo::Log>(nativePath(l.path), l.threaded, false);
    l.log->setMaxFileSizeInByte(kSizeLimit);
    l.log->activateModule("STRESS", true);
  }
  std::vector<LogUnderTest*> const all = {&logs[0], &logs[1]};
  double nextFault = elapsedSeconds() + r.real(5, 20);
  while (running()) {
    for (LogUnderTest& l : logs) {
      writeRecord(l, r);
      if (++l.sinceCheck >= kCheckEvery) check(l);
    }
    if (elapsedSeconds() >= nextFault) {
      injectFault(all, r);
      nextFault = elapsedSeconds() + r.real(5, 25);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(r.between(1, 4)));
  }
  for (LogUnderTest& l : logs) {
    if (l.inWindow) heal(l, r, "end of the run");
    check(l);
    l.log->close();
  }
}

}  // namespace stress

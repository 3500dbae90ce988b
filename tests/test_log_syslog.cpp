// Tests of the log's syslog copy against a real collector: the rsyslogd that scripts/test starts
// (scripts/lib.sh, collector_start) with UDP and TCP inputs on 127.0.0.1, a private local socket, and
// every message it receives written as one line of JSON. Without that collector the tests that need
// it are skipped, unless QVO_SYSLOG_REQUIRED=1 (set by the legs that start it): then they fail.
#ifdef _WIN32
#include <winsock2.h>  // before any <windows.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QVOLog.h"
#include "log/syslog_sink.h"
#include "support/log_support.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using logtest::readText;
using namespace std::chrono_literals;

namespace {

// --- the collector ---------------------------------------------------------------------------------

struct Collector {
  // Each field holds the raw text of one environment variable. closedPort serves below as a port
  // where connections are refused, file is the collector's output that Inbox reads, and control is
  // the folder where controlCollector exchanges its request and state files.
  std::string udpPort, tcpPort, closedPort, socketPath, file, control;

  std::string udp() const { return "udp:127.0.0.1:" + udpPort; }
  std::string tcp() const { return "tcp:127.0.0.1:" + tcpPort; }
  std::string local() const { return "local:" + socketPath; }
  std::string of(std::string const& kind) const {
    return kind == "udp" ? udp() : kind == "tcp" ? tcp() : local();
  }
};

// An unset variable gives the empty string, so callers test for emptiness rather than for null.
std::string env(char const* name) {
  char const* value = std::getenv(name);
  return value != nullptr ? value : "";
}

Collector const* findCollector() {
  // A function-local static: the variables are read once, on the first call, and every later call
  // reuses those values.
  static Collector const found{env("QVO_SYSLOG_UDP_PORT"), env("QVO_SYSLOG_TCP_PORT"),
                               env("QVO_SYSLOG_CLOSED_PORT"), env("QVO_SYSLOG_SOCKET"),
                               env("QVO_SYSLOG_FILE"),     env("QVO_SYSLOG_CONTROL")};
  // All six must be set. A single empty one makes the whole collector count as absent, so a
  // partial setup skips the tests instead of running them half-configured.
  bool const complete = !found.udpPort.empty() && !found.tcpPort.empty() && !found.closedPort.empty() &&
                        !found.socketPath.empty() && !found.file.empty() && !found.control.empty();
  return complete ? &found : nullptr;
}

// Only the exact text "1" makes the collector required; any other value still allows skipping.
bool collectorRequired() { return env("QVO_SYSLOG_REQUIRED") == "1"; }

// Declares `c` in the caller's scope. When no collector is found, FAIL() or GTEST_SKIP() returns
// from the test body, so the code after the macro only runs with a non-null pointer.
#define NEED_COLLECTOR(c)                                                                         \
  Collector const* const c = findCollector();                                                    \
  if (c == nullptr) {                                                                             \
    if (collectorRequired()) FAIL() << "QVO_SYSLOG_REQUIRED=1 but no collector in the environment"; \
    GTEST_SKIP() << "no syslog collector (scripts/test starts one)";                              \
  }

// Asks the collector's watcher to stop or start rsyslogd, and waits until it has.
bool controlCollector(Collector const& c, std::string const& what) {
  // Numbers each request so that a state left over from an earlier request cannot pass as the
  // answer to this one; e.g. the third call writes "stop 3" and waits for a state beginning
  // "stopped 3".
  static int sequence = 0;
  ++sequence;
  std::string const request = c.control + "/request";
  {
    // Written under a temporary name and renamed afterwards, so the watcher never reads a
    // half-written request. The inner block closes the stream before the rename.
    std::ofstream out(request + ".new");
    out << what << " " << sequence << "\n";
  }
  if (std::rename((request + ".new").c_str(), request.c_str()) != 0) return false;
  std::string const done = (what == "stop" ? "stopped " : "started ") + std::to_string(sequence);
  // Re-reads the state file every 50 ms for at most 30 s, then gives up with false.
  for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
    std::string state = readText(c.control + "/state");
    // rfind at position 0 is a prefix test: the state must begin with the expected text.
    if (state.rfind(done, 0) == 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// One message as the collector wrote it: pri, facility, severity, time, host, app, procid, msgid, sd,
// msg, raw (the message as received) and input.
using Message = std::map<std::string, std::string>;

// Encodes one code point as one to four UTF-8 bytes, chosen by its range. E.g. 0xE9 is below
// 0x800, so it gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A flat JSON object of strings, as the collector's template writes it.
Message parseLine(std::string const& line) {
  Message m;
  std::size_t i = 0;
  // Begins on an opening quote and leaves `i` just past the closing one, decoding along the way
  // the escapes the collector writes.
  auto readString = [&](std::string& out) {
    ++i;  // the opening quote
    while (i < line.size() && line[i] != '"') {
      char c = line[i++];
      // Characters that are not escaped, including raw UTF-8 bytes, are copied unchanged.
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = line[i++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned long cp = std::stoul(line.substr(i, 4), nullptr, 16);
          i += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && line.compare(i, 2, "\\u") == 0) {
            unsigned long const low = std::stoul(line.substr(i + 2, 4), nullptr, 16);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
          appendUtf8(out, cp);
          break;
        }
        // Any other escaped character, such as a quote, a back-slash or a slash, stands for
        // itself.
        default: out += e;
      }
    }
    ++i;  // the closing quote
  };
  // Skips everything outside strings (braces, colons, commas) and reads strings in pairs: a key,
  // then the next string as its value.
  while (i < line.size()) {
    if (line[i] != '"') {
      ++i;
      continue;
    }
    std::string key, value;
    readString(key);
    while (i < line.size() && line[i] != '"') ++i;
    readString(value);
    // If a key is repeated, its last value is kept.
    m[key] = value;
  }
  return m;
}

// The messages that reach the collector from now on, read as they come.
class Inbox {
 public:
  // Starts at the file's current end, so messages written before the Inbox existed are never seen.
  // A file that does not exist yet gives offset 0.
  explicit Inbox(Collector const& c) : m_file(c.file) {
    std::ifstream in(m_file, std::ios::binary | std::ios::ate);
    m_offset = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  }

  // Waits until `count` messages of application `app` have arrived (at most `timeout`); returns
  // those that did.
  std::vector<Message> waitFor(std::string const& app, std::size_t count, std::chrono::seconds timeout = 30s) {
    // count is a minimum: if more messages than that have arrived, they are all returned.
    return waitUntil(app, [count](std::vector<Message> const& found) { return found.size() >= count; }, timeout);
  }
  // Waits until a message of `app` has the text `last` (at most `timeout`); returns all of `app`'s.
  std::vector<Message> waitForText(std::string const& app, std::string const& last, std::chrono::seconds timeout) {
    // Only the newest message of app is compared, so the wait ends when `last` is the latest
    // arrival, not merely when it is present.
    return waitUntil(
        app, [&last](std::vector<Message> const& found) { return !found.empty() && found.back().at("msg") == last; },
        timeout);
  }

 private:
  template <typename Done>
  std::vector<Message> waitUntil(std::string const& app, Done const& done, std::chrono::seconds timeout) {
    auto const until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // Each pass first reads any new complete lines, then rescans every message kept so far. So
      // `found` holds all of app's messages since the Inbox was made, in file order.
      read();
      std::vector<Message> found;
      for (Message const& m : m_messages) {
        if (m.at("app") == app) found.push_back(m);
      }
      // On timeout the partial list is returned; callers compare its size to tell success from
      // timeout.
      if (done(found) || std::chrono::steady_clock::now() >= until) return found;
      std::this_thread::sleep_for(50ms);
    }
  }

  void read() {
    std::ifstream in(m_file, std::ios::binary);
    in.seekg(m_offset);
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only text up to the last line feed is consumed. A line still being written stays for the
    // next read, because m_offset only moves just past that line feed.
    std::size_t const complete = chunk.rfind('\n');
    if (complete == std::string::npos) return;
    m_offset += static_cast<std::streamoff>(complete + 1);
    std::istringstream lines(chunk.substr(0, complete + 1));
    for (std::string line; std::getline(lines, line);) {
      Message m = parseLine(line);
      // Lines without an "app" key are dropped, so the at("app") in waitUntil cannot throw.
      if (m.count("app") != 0) m_messages.push_back(std::move(m));
    }
  }

  std::string m_file;
  std::streamoff m_offset = 0;
  std::vector<Message> m_messages;
};

// --- the process -----------------------------------------------------------------------------------

unsigned long processId() {
#ifdef _WIN32
  return static_cast<unsigned long>(_getpid());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

std::string hostName() {
  // The zero-filled buffer, with one byte held back, keeps a terminating null even when the name
  // is truncated. The tests compare the result with each message's host field.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// An application name of its own for each log of the run, so that its messages are told apart.
std::string newApp(char const* what) {
  // The count is shared by the whole test program, so no two logs of a run share a name; e.g. the
  // third call, newApp("text"), in process 1234 gives "qt-text-1234-3".
  static int count = 0;
  return std::string("qt-") + what + "-" + std::to_string(processId()) + "-" + std::to_string(++count);
}

// Standard error into a file of the working folder while it lives, readable at any time.
class StderrFile {
 public:
  // Every instance gets a new file name, so successive or nested captures never share a file.
  StderrFile() : m_name("stderr_" + std::to_string(++s_count) + ".txt") {
    // Flushes first, so text buffered for the old standard error does not end up in the capture
    // file.
    std::fflush(stderr);
#ifdef _WIN32
    m_saved = _dup(2);
    int const fd = _open(m_name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    _dup2(fd, 2);
    _close(fd);
#else
    // Saves a duplicate of descriptor 2 for the destructor. The new file is then placed on
    // descriptor 2 and its own descriptor closed, so 2 stays its only handle.
    m_saved = ::dup(2);
    int const fd = ::open(m_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
#endif
  }
  ~StderrFile() {
    // Flushes before restoring, so everything written during the capture reaches the file. It then
    // puts the saved descriptor back and deletes the file.
    std::fflush(stderr);
#ifdef _WIN32
    _dup2(m_saved, 2);
    _close(m_saved);
#else
    ::dup2(m_saved, 2);
    ::close(m_saved);
#endif
    std::remove(m_name.c_str());
  }
  // A copy would restore and close the same saved descriptor a second time.
  StderrFile(StderrFile const&) = delete;
  StderrFile& operator=(StderrFile const&) = delete;

  // Reads the whole file on each call, so text written since the last call is included.
  std::string text() const { return readText(m_name); }
  // Lines that contain `part`.
  std::vector<std::string> lines(std::string const& part) const {
    std::vector<std::string> found;
    for (std::string const& line : logtest::splitLines(text())) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }
  // Waits until a line contains `part` (at most `timeout`).
  bool waitFor(std::string const& part, std::chrono::seconds timeout = 20s) const {
    // Polls every 50 ms and returns false once the deadline passes without a matching line.
    for (auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
      if (!lines(part).empty()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  // One counter for every StderrFile of the program, which is what keeps the file names distinct.
  static inline int s_count = 0;
  std::string m_name;
  int m_saved;
};

// A log's records as written to its file, with the dates and times masked.
std::string recordsWithoutTimes(std::string const& file) {
  // Masks each date and time, so records written at different moments compare equal.
  static std::regex const date(logtest::kDatePattern);
  return std::regex_replace(readText(file), date, "<time>");
}

// Tests skip the "local" transport wherever this returns false.
bool localSockets() {
#ifdef _WIN32
  return false;  // Windows has no local datagram socket
#else
  return true;
#endif
}

// at() throws if the key is missing; atoi gives 0 for text that is not a number.
int number(Message const& m, char const* key) { return std::atoi(m.at(key).c_str()); }

}  // namespace

// --- what a message holds --------------------------------------------------------------------------

TEST(LogSyslog, EachLevelHasItsSeverity) {
  NEED_COLLECTOR(c);
  struct Case {
    long level;
    int severity;
  };
  // Each case maps a level to its expected syslog severity: -1 and below give 7, 0 gives 6, 1
  // gives 4, 2 gives 3, and 3 or more gives 2, e.g. 9 still gives 2.
  Case const cases[] = {{-5, 7}, {-1, 7}, {0, 6}, {1, 4}, {2, 3}, {3, 2}, {9, 2}};
  std::string const app = newApp("levels");
  // Made before the log, so its offset comes before every message this test sends.
  Inbox inbox(*c);
  qvo::Log log("levels.log", false, false);
  log.activateModule("ALL", true);
  ASSERT_TRUE(log.setSyslog(c->udp(), "", app));
  // Sends one message per case, in array order, so got[i] matches cases[i]. The plain text follows
  // as the last message.
  for (Case const& k : cases) log.write("LVL", k.level, "levels.cpp", 1, "level " + std::to_string(k.level));
  log.trace("LVL", std::string("no level"));  // a text without level
  std::vector<Message> got = inbox.waitFor(app, std::size(cases) + 1);
  ASSERT_EQ(got.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(got[i].at("msg"), "level " + std::to_string(cases[i].level));
    EXPECT_EQ(number(got[i], "severity"), cases[i].severity) << "level " << cases[i].level;
    // pri is facility times eight plus severity, and facility user is 1; e.g. level 2 gives 8 + 3
    // = 11.
    EXPECT_EQ(number(got[i], "pri"), 1 * 8 + cases[i].severity) << "facility user";
  }
  EXPECT_EQ(got.back().at("msg"), "no level");
  EXPECT_EQ(number(got.back(), "severity"), 6);
}

TEST(LogSyslog, FacilityAndNameFromTheConfigurationFile) {
  NEED_COLLECTOR(c);
  struct Case {
    char const* transport;
    char const* facility;
    int code;
  };
  // Facility names map to their standard codes, and case is ignored: "KERN" gives 0.
  Case const cases[] = {{"udp", "local0", 16}, {"tcp", "local7", 23}, {"local", "daemon", 3}, {"udp", "KERN", 0}};
  for (Case const& k : cases) {
    if (std::string(k.transport) == "local" && !localSockets()) continue;
    std::string const app = newApp("config");
    Inbox inbox(*c);
    qvo::Log log("config.log", false, false);
    // The keys in any order, with blanks around the values.
    logtest::writeText("syslog_config.txt", std::string("CFG = Y\n<SYSLOG_NAME> = ") + app +
                                                "  \n<SYSLOG> =  " + c->of(k.transport) +
                                                "\n<SYSLOG_FACILITY>=" + k.facility + "\n");
    ASSERT_TRUE(log.initTrace("syslog_config.txt"));
    // Keys in angle brackets configure the copy; they are not taken as module names.
    EXPECT_FALSE(log.isModuleTraced("<SYSLOG>")) << "the syslog keys are not module names";
    log.write("CFG", 0, "config.cpp", 3, std::string("configured"));
    std::vector<Message> got = inbox.waitFor(app, 1);
    ASSERT_EQ(got.size(), 1u) << k.transport << " " << k.facility;
    EXPECT_EQ(number(got[0], "facility"), k.code);
    // A level of 0 means severity 6, so pri is code * 8 + 6; e.g. local7 gives 23 * 8 + 6 = 190.
    EXPECT_EQ(number(got[0], "pri"), k.code * 8 + 6);
    EXPECT_EQ(got[0].at("msg"), "configured");
    // A later file that names the facility alone keeps the destination and the name.
    logtest::writeText("syslog_config.txt", "<SYSLOG_FACILITY> = mail\n");
    ASSERT_TRUE(log.initTrace("syslog_config.txt"));
    log.write("CFG", 0, "config.cpp", 4, std::string("mail now"));
    // The count covers all of app's messages since this Inbox was made, so 2 means exactly one
    // more has arrived.
    got = inbox.waitFor(app, 2);
    ASSERT_EQ(got.size(), 2u) << k.transport;
    // mail is facility 2, while destination and name stay as the first file set them.
    EXPECT_EQ(number(got[1], "facility"), 2);
  }
  std::remove("syslog_config.txt");
  std::remove("config.log");
}

TEST(LogSyslog, DefaultsAreUserAndTheProgramsName) {
  NEED_COLLECTOR(c);
  Inbox inbox(*c);
  qvo::Log log("defaults.log", false, false);
  log.activateModule("ALL", true);
  // Only a destination is given, so facility and application name take their defaults.
  ASSERT_TRUE(log.setSyslog(c->udp().c_str()));
  std::string const marker = newApp("marker");
  log.write("DEF", 0, "defaults.cpp", 5, marker);
  // Other runs may use the same default name, so the marker, unique to this process, picks out
  // this test's message.
  std::vector<Message> got = inbox.waitFor("qvo_test_log_syslog", 1);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().at("msg"), marker);
  EXPECT_EQ(number(got.back(), "facility"), 1);
}

TEST(LogSyslog, HeaderAndStructuredDataOfARecord) {
  NEED_COLLECTOR(c);
  std::string const app = newApp("header");
  Inbox inbox(*c);
  qvo::Log log("header.log", false, false);
  log.activateModule("ALL", true);
  // local1 is facility 17, which every message below must carry.
  ASSERT_TRUE(log.setSyslog(c->tcp(), "local1", app));
  log.write("NET", 0, "net.cpp", 42, std::string("on the main thread"));
  // Written from a second thread, so its thread parameter is a number instead of MAIN; the line -3
  // is passed through as it is.
  std::thread([&log] { log.write("NET", 1, "worker.cpp", -3, std::string("on another thread")); }).join();
  log.write("", 2, "", 0, std::string("no module"));
  log.write("A MODULE NAME LONGER THAN THIRTY-TWO", 0, "m.cpp", 1, std::string("long module"));
  log.trace("TXT", std::string("a plain text\n"));
  std::vector<Message> got = inbox.waitFor(app, 5);
  ASSERT_EQ(got.size(), 5u);

  // A timestamp with milliseconds and a numeric offset from UTC.
  std::regex const time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)");
  for (Message const& m : got) {
    EXPECT_EQ(m.at("host"), hostName());
    EXPECT_EQ(m.at("procid"), std::to_string(processId()));
    EXPECT_EQ(number(m, "facility"), 17);
    // The time as sent: milliseconds and the offset from UTC.
    std::string const raw = m.at("raw");
    // The time is the raw message's second field, between its first two spaces, after "<pri>1".
    std::string const sentTime = raw.substr(raw.find(' ') + 1, raw.find(' ', raw.find(' ') + 1) - raw.find(' ') - 1);
    EXPECT_TRUE(std::regex_match(sentTime, time)) << raw;
  }
  // 142 is 17 * 8 + 6, and the 1 after it is the protocol version.
  EXPECT_EQ(got[0].at("raw").rfind("<142>1 ", 0), 0u) << got[0].at("raw");
  EXPECT_EQ(got[0].at("msgid"), "NET");
  EXPECT_EQ(got[0].at("sd"), R"([qvo@32473 thread="MAIN" file="net.cpp" line="42"])");
  EXPECT_EQ(got[0].at("msg"), "on the main thread");
  std::smatch worker;
  ASSERT_TRUE(std::regex_match(got[1].at("sd"), worker,
                               std::regex(R"re(\[qvo@32473 thread="(\d+)" file="worker.cpp" line="-3"\])re")))
      << got[1].at("sd");
  // A message without a module gets "-" as its msgid.
  EXPECT_EQ(got[2].at("msgid"), "-");
  EXPECT_EQ(got[2].at("sd"), R"([qvo@32473 thread="MAIN" file="" line="0"])");
  // Blanks become underscores, and the name is cut to 32 characters.
  EXPECT_EQ(got[3].at("msgid"), "A_MODULE_NAME_LONGER_THAN_THIRTY");  // printable, 32 at most
  EXPECT_EQ(got[4].at("msgid"), "TXT");
  EXPECT_EQ(got[4].at("sd"), R"([qvo@32473 thread="MAIN"])");  // no source for a plain text
  // The record's trailing line feed is not part of the message.
  EXPECT_EQ(got[4].at("msg"), "a plain text");
  EXPECT_EQ(number(got[4], "severity"), 6);
}

TEST(LogSyslog, TextAndParametersKeepTheirBytes) {
  NEED_COLLECTOR(c);
  std::string const text = "first line\nsecond \"quoted\" ] back\\slash\r\nnon-ASCII: \xC3\xA9t\xC3\xA9 \xE2\x9C\x93 "
                           "\xF0\x9F\x99\x82 bytes\n";
  // A source name with a back-slash, a quote and a closing bracket, the three characters that must
  // be escaped in a parameter value.
  std::string const source = "dir\\\"odd]name.cpp";
  // Each transport gets its own app name and Inbox, so its single message is picked out alone.
  for (char const* transport : {"udp", "tcp", "local"}) {
    if (std::string(transport) == "local" && !localSockets()) continue;
    std::string const app = newApp("text");
    Inbox inbox(*c);
    qvo::Log log("text.log", false, false);
    log.activateModule("ALL", true);
    ASSERT_TRUE(log.setSyslog(c->of(transport), "", app));
    log.write("TXT", 0, source, 7, text);
    std::vector<Message> got = inbox.waitFor(app, 1);
    ASSERT_EQ(got.size(), 1u) << transport;
    // Line ends, quotes, brackets, back-slashes and UTF-8 as they were; only the record's last line
    // feed is not part of the message.
    EXPECT_EQ(got[0].at("msg"), text.substr(0, text.size() - 1)) << transport;
    // '"', '\' and ']' escaped in the parameter value.
    EXPECT_EQ(got[0].at("sd"), R"([qvo@32473 thread="MAIN" file="dir\\\"odd\]name.cpp" line="7"])") << transport;
    // The escaping is checked again in the bytes as received, not only in the sd field the
    // collector parsed.
    EXPECT_NE(got[0].at("raw").find(R"(file="dir\\\"odd\]name.cpp")"), std::string::npos);
  }
  std::remove("text.log");
}

TEST(LogSyslog, LongMessagesAreCutInDatagramsOnly) {
  NEED_COLLECTOR(c);
  // A three-byte character across the cut: the cut keeps whole characters.
  std::string text(7900, 'a');
  for (int i = 0; i < 200; ++i) text += "\xE2\x82\xAC";
  text += std::string(12000, 'z');
  for (char const* transport : {"udp", "local", "tcp"}) {
    if (std::string(transport) == "local" && !localSockets()) continue;
    std::string const app = newApp("long");
    Inbox inbox(*c);
    qvo::Log log("long.log", false, false);
    log.activateModule("ALL", true);
    ASSERT_TRUE(log.setSyslog(c->of(transport), "", app));
    log.write("LONG", 0, "long.cpp", 1, text);
    std::vector<Message> got = inbox.waitFor(app, 1);
    ASSERT_EQ(got.size(), 1u) << transport;
    std::string const raw = got[0].at("raw");
    // Over TCP the whole text arrives unchanged, with no cut.
    if (std::string(transport) == "tcp") {
      EXPECT_EQ(got[0].at("msg"), text);
      continue;
    }
    EXPECT_LE(raw.size(), qvo::syslog::kDatagramLimit) << transport;
    // The datagram is filled to within two bytes of the limit: a three-byte character that would
    // cross the limit is left out whole.
    EXPECT_GT(raw.size(), qvo::syslog::kDatagramLimit - 3) << transport;
    ASSERT_GE(raw.size(), 5u);
    EXPECT_EQ(raw.substr(raw.size() - 5), "[cut]") << transport;
    std::string const msg = got[0].at("msg");
    // The message without its "[cut]" marker must be an unchanged prefix of the text.
    std::string const kept = msg.substr(0, msg.size() - 5);
    EXPECT_EQ(kept, text.substr(0, kept.size())) << transport;
    // Counted from byte 7900, a kept length that is a multiple of three ends on a character
    // boundary; e.g. 8101 kept bytes give 201 % 3 = 0.
    EXPECT_EQ(kept.size() < 7900 ? 0 : (kept.size() - 7900) % 3, 0u) << "a character was split";
  }
  std::remove("long.log");
}

// --- many records, and collectors that are away -------------------------------------------------------

TEST(LogSyslog, FourThreadsOverTcpArriveCompleteAndInOrder) {
  NEED_COLLECTOR(c);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 10000;
  // The same load, first on a synchronous log, then on a threaded one.
  for (bool threaded : {false, true}) {
    std::string const app = newApp(threaded ? "many-threaded" : "many-sync");
    Inbox inbox(*c);
    {
      qvo::Log log("many.log", threaded, false);
      log.activateModule("ALL", true);
      ASSERT_TRUE(log.setSyslog(c->tcp(), "local2", app));
      std::vector<std::thread> posters;
      for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&log, t] {
          // The thread number also serves as the source line, and the text names thread and round
          // for the order check.
          for (int n = 0; n < kPerThread; ++n) log.trace("MANY", 0, "many.cpp", t, "T%d N%d", t, n);
        });
      }
      for (auto& p : posters) p.join();
    }  // the log's end hands the collector what waits
    // 40000 messages are awaited, with 120 s allowed for them.
    std::vector<Message> got = inbox.waitFor(app, kThreads * kPerThread, 120s);
    EXPECT_EQ(got.size(), static_cast<std::size_t>(kThreads * kPerThread)) << (threaded ? "threaded" : "synchronous");
    // next[t] is the round expected next from thread t. Threads may interleave, but each thread's
    // records must arrive in the order written, with none missing or repeated.
    std::vector<int> next(kThreads, 0);
    for (Message const& m : got) {
      int t = -1, n = -1;
      ASSERT_EQ(std::sscanf(m.at("msg").c_str(), "T%d N%d", &t, &n), 2) << m.at("msg");
      ASSERT_TRUE(t >= 0 && t < kThreads);
      ASSERT_EQ(n, next[t]) << "thread " << t << (threaded ? " threaded" : " synchronous");
      ++next[t];
    }
    std::string const file = readText("many.log");
    // Three lines per record in the file (blank separator, header and text) plus one further line:
    // 1 + 3 * 40000 = 120001.
    EXPECT_EQ(logtest::splitLines(file).size(), 1u + 3u * kThreads * kPerThread);
  }
  std::remove("many.log");
}

TEST(LogSyslog, CollectorStoppedAndStartedAgain) {
  NEED_COLLECTOR(c);
  for (char const* transport : {"tcp", "udp"}) {
    bool const tcp = std::string(transport) == "tcp";
    std::string const app = newApp("restart");
    std::string const destination = c->of(transport);
    Inbox inbox(*c);
    StderrFile err;
    qvo::Log log("restart.log", false, false);
    log.activateModule("ALL", true);
    ASSERT_TRUE(log.setSyslog(destination, "", app));
    // Times a single trace call, so the test can see whether any write blocked while the collector
    // was away.
    auto record = [&log](char const* phase, int n) {
      auto const start = std::chrono::steady_clock::now();
      log.trace("RST", 0, "restart.cpp", n, "%s %d", phase, n);
      return std::chrono::steady_clock::now() - start;
    };
    for (int n = 0; n < 50; ++n) record("before", n);
    ASSERT_EQ(inbox.waitFor(app, 50).size(), 50u) << transport;

    ASSERT_TRUE(controlCollector(*c, "stop")) << transport;
    std::chrono::steady_clock::duration longest{};
    for (int n = 0; n < 100; ++n) {
      // Keeps the longest single call over the "away" and "after" phases.
      longest = std::max(longest, record("away", n));
      std::this_thread::sleep_for(5ms);
    }
    // The send failure is reported on standard error, which err is capturing.
    ASSERT_TRUE(err.waitFor("syslog: cannot send to " + destination)) << transport << ": " << err.text();
    ASSERT_TRUE(controlCollector(*c, "start")) << transport;

    // Records after the start arrive; over UDP the first may meet the error of an earlier one.
    int const after = 80;
    // 80 records 50 ms apart keep traffic going for about 4 s after the start.
    for (int n = 0; n < after; ++n) {
      longest = std::max(longest, record("after", n));
      std::this_thread::sleep_for(50ms);  // 4 s: long enough for a datagram destination to count as back
    }
    log.write("RST", 0, "restart.cpp", 0, std::string("last"));
    // No call may take 2 s or more, even while the collector was stopped.
    EXPECT_LT(longest, std::chrono::seconds(2)) << transport << ": a record waited for the collector";
    std::vector<Message> got = inbox.waitForText(app, "last", tcp ? 60s : 10s);
    int afterArrived = 0;
    for (Message const& m : got) afterArrived += m.at("msg").rfind("after ", 0) == 0 ? 1 : 0;
    // Over TCP every "after" record must arrive; over UDP one may be lost.
    EXPECT_GE(afterArrived, tcp ? after : after - 1) << transport;
    EXPECT_EQ(got.back().at("msg"), "last") << transport;
    EXPECT_TRUE(err.waitFor("syslog: " + destination + " is back")) << transport << ": " << err.text();
    // One failure report and one recovery report per outage, and no other "syslog:" lines.
    EXPECT_EQ(err.lines("syslog: cannot send to " + destination).size(), 1u) << err.text();
    EXPECT_EQ(err.lines("syslog: " + destination + " is back").size(), 1u) << err.text();
    EXPECT_EQ(err.lines("syslog:").size(), 2u) << err.text();
    // The file has every record.
    EXPECT_EQ(logtest::splitLines(readText("restart.log")).size(), 1u + 3u * (50 + 100 + after + 1)) << transport;
  }
  std::remove("restart.log");
}

TEST(LogSyslog, UnreachableOrRefusingCollectorIsReportedOnce) {
  NEED_COLLECTOR(c);
  struct Case {
    std::string destination;
    char const* reason;  // in the message, when the same on every system
  };
  // An empty reason matches any report, because find of "" returns 0.
  Case const cases[] = {{"tcp:192.0.2.1:" + c->tcpPort, ""},  // an address kept for documentation
                        {"tcp:127.0.0.1:" + c->closedPort, "connection refused"},
                        {"udp:127.0.0.1:" + c->closedPort, ""}};
  for (Case const& k : cases) {
    StderrFile err;
    {
      qvo::Log log("unreachable.log", false, false);
      log.activateModule("ALL", true);
      ASSERT_TRUE(log.setSyslog(k.destination, "", newApp("away")));
      // 100 records 10 ms apart leave at least a second for the failure to show.
      for (int n = 0; n < 100; ++n) {
        log.trace("AWAY", 0, "away.cpp", n, "record %d", n);
        std::this_thread::sleep_for(10ms);
      }
      ASSERT_TRUE(err.waitFor("syslog: cannot send to " + k.destination)) << err.text();
    }
    // Counted after the log has ended, so any report made while it closed is included, and there
    // must still be only one.
    std::vector<std::string> const reports = err.lines("syslog:");
    ASSERT_EQ(reports.size(), 1u) << k.destination << ":\n" << err.text();
    EXPECT_NE(reports[0].find(k.reason), std::string::npos) << reports[0];
    // Every one of the 100 records still reaches the file: 1 + 300 lines.
    EXPECT_EQ(logtest::splitLines(readText("unreachable.log")).size(), 1u + 3u * 100) << k.destination;
  }
  std::remove("unreachable.log");
}

TEST(LogSyslog, TcpGivesUpAfterFailingLongEnough) {
  NEED_COLLECTOR(c);
  // Shortens the give-up delay for this test; it is set back to 0ms at the end.
  qvo::syslog::detail::setSyslogGiveUpTime(1500ms);
  StderrFile err;
  std::string const destination = "tcp:127.0.0.1:" + c->closedPort;
  {
    qvo::Log log("giveup.log", false, false);
    log.activateModule("ALL", true);
    ASSERT_TRUE(log.setSyslog(destination, "", newApp("giveup")));
    log.write("GIVE", 0, "giveup.cpp", 1, std::string("first"));
    EXPECT_TRUE(err.waitFor("syslog: gave up on " + destination)) << err.text();
    // These records still go to the file, which holds 101 in all.
    for (int n = 0; n < 100; ++n) log.write("GIVE", 0, "giveup.cpp", n, std::string("dropped"));
  }
  qvo::syslog::detail::setSyslogGiveUpTime(0ms);
  // After giving up, no further send is reported.
  EXPECT_EQ(err.lines("cannot send to").size(), 1u) << err.text();
  EXPECT_EQ(err.lines("gave up").size(), 1u) << err.text();
  EXPECT_EQ(logtest::splitLines(readText("giveup.log")).size(), 1u + 3u * 101);
  std::remove("giveup.log");
}

// --- settings --------------------------------------------------------------------------------------

TEST(LogSyslog, BadSettingsAreRefusedAndTheDestinationKept) {
  NEED_COLLECTOR(c);
  struct Case {
    char const* destination;
    char const* facility;
    char const* report;
  };
  Case const cases[] = {
      {"carrier-pigeon:home", "", "unknown destination 'carrier-pigeon:home'"},
      {"udp", "", "unknown destination 'udp'"},
      {"udp:", "", "no host in 'udp:'"},
      {"tcp:127.0.0.1:70000", "", "bad port in 'tcp:127.0.0.1:70000'"},
      {"udp:[::1", "", "bad address in 'udp:[::1'"},
      {"udp:127.0.0.1:x", "", "bad port"},
      {"udp:no-such-host.invalid", "", "cannot find the address of no-such-host.invalid"},
      {"udp:127.0.0.1", "local8", "unknown facility 'local8'"},
      {"local:", "", "no socket path"},
#ifdef _WIN32
      {"local", "", "no local log socket on this system"},
#endif
  };
  std::string const app = newApp("bad");
  Inbox inbox(*c);
  qvo::Log log("bad.log", false, false);
  log.activateModule("ALL", true);
  // A working destination is set first, so each refusal below can be seen to keep it.
  ASSERT_TRUE(log.setSyslog(c->udp(), "", app));
  for (Case const& k : cases) {
    StderrFile err;
    // Each bad setting returns false with one report; "still here" arriving below shows that the
    // working destination was kept.
    EXPECT_FALSE(log.setSyslog(k.destination, k.facility, "other")) << k.destination;
    std::vector<std::string> const reports = err.lines("syslog: ");
    ASSERT_EQ(reports.size(), 1u) << k.destination << ":\n" << err.text();
    EXPECT_NE(reports[0].find(k.report), std::string::npos) << reports[0];
  }
  log.write("BAD", 0, "bad.cpp", 1, std::string("still here"));
  // "off" ends the copy; the configuration file's bad value is refused the same way.
  ASSERT_TRUE(log.setSyslog("OFF"));
  // Written while the copy is off, so it must not arrive; that is why exactly two messages are
  // expected.
  log.write("BAD", 0, "bad.cpp", 2, std::string("while off"));
  ASSERT_TRUE(log.setSyslog(c->udp(), "", app));
  {
    StderrFile err;
    logtest::writeText("bad_config.txt", "<SYSLOG> = udp:127.0.0.1:0\n");
    // initTrace still succeeds; only the bad value is reported, and the earlier destination stays.
    EXPECT_TRUE(log.initTrace("bad_config.txt"));
    EXPECT_EQ(err.lines("bad port").size(), 1u) << err.text();
  }
  log.write("BAD", 0, "bad.cpp", 3, std::string("on again"));
  std::vector<Message> got = inbox.waitFor(app, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].at("msg"), "still here");
  EXPECT_EQ(got[1].at("msg"), "on again");
  std::remove("bad_config.txt");
  std::remove("bad.log");
}

// The copy changes nothing in the log's own output: the same records give the same file, byte for
// byte but the times, with and without it, threaded or not.
TEST(LogSyslog, FileOutputIsTheSameWithTheCopy) {
  // Runs without a collector as well: then the copy goes to UDP port 9 on the loopback address.
  Collector const* c = findCollector();
  std::string const destination = c != nullptr ? c->udp() : "udp:127.0.0.1:9";
  for (bool threaded : {false, true}) {
    for (bool copy : {false, true}) {
      // The log lives within one pass of the inner loop, so its file is complete before it is read
      // below.
      qvo::Log log(copy ? "with_copy.log" : "without_copy.log", threaded, false);
      log.activateModule("ALL", true);
      if (copy) {
        ASSERT_TRUE(log.setSyslog(destination, "local3", newApp("same")));
      }
      log.trace("SAME", 0, "same.cpp", 1, "a record %d", 1);
      log.write("SAME", 2, "same.cpp", 2, std::string("a record written at once\n"));
      log.trace("SAME", std::string("plain text, no line end"));
      log.trace("SAME", -1, "same.cpp", 3, std::string("line one\nline two"));
      log.write("SAME", std::string("\n"));
      log.trace("SAME", 0, "same.cpp", 4, std::string(20000, 'x'));
    }
    // Both files of one mode are compared with their times masked.
    std::string const without = recordsWithoutTimes("without_copy.log");
    EXPECT_EQ(recordsWithoutTimes("with_copy.log"), without) << (threaded ? "threaded" : "synchronous");
    EXPECT_NE(without.find("plain text, no line end"), std::string::npos);
  }
  std::remove("with_copy.log");
  std::remove("without_copy.log");
}

// Destinations replaced while threads trace: every record reaches the file, nothing is torn (the
// sanitizers watch the rest).
TEST(LogSyslog, DestinationReplacedWhileThreadsTrace) {
  NEED_COLLECTOR(c);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 3000;
  std::string const app = newApp("switch");
  {
    // A threaded log, so the destination changes while records wait to be written.
    qvo::Log log("switch.log", true, false);
    log.activateModule("ALL", true);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&log, t] {
        for (int n = 0; n < kPerThread; ++n) {
          // Even rounds write records with a header and odd rounds write plain text, so each kind
          // makes up half of the 12000.
          if (n % 2 == 0)
            log.trace("SW", 0, "switch.cpp", t, "T%d N%d", t, n);
          else
            log.write("SW", std::string("plain\n"));
        }
      });
    }
    // UDP, TCP, off and, where available, local, taken in turn.
    std::vector<std::string> destinations = {c->udp(), c->tcp(), "off"};
    if (localSockets()) destinations.push_back(c->local());
    for (int round = 0; round < 20; ++round) {
      // Twenty replacements made while the threads run, with odd rounds setting local4. Each one
      // must succeed.
      EXPECT_TRUE(log.setSyslog(destinations[round % destinations.size()], round % 2 ? "local4" : "", app));
    }
    for (auto& p : posters) p.join();
  }
  std::string const file = readText("switch.log");
  std::size_t records = 0, plain = 0;
  for (std::string const& line : logtest::splitLines(file)) {
    // A record's header line starts with its level and module; plain text stands alone on its
    // line.
    records += line.rfind("INFO SW ", 0) == 0 ? 1 : 0;
    plain += line == "plain" ? 1 : 0;
  }
  // 4 * 3000 / 2 = 6000 of each kind, whatever the destination was when they were written.
  EXPECT_EQ(records, static_cast<std::size_t>(kThreads * kPerThread / 2));
  EXPECT_EQ(plain, static_cast<std::size_t>(kThreads * kPerThread / 2));
  std::remove("switch.log");
}

// Linux: the process's resources as /proc tells them, and the few system calls the run needs.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "QVOPipe.h"
#include "stress.h"

namespace stress {

namespace {

// Reads the number after a field name, e.g. "VmRSS:    1234 kB" gives 1234, since atoll skips the
// spaces and stops at the unit; -1 if the field is absent.
long long statusField(char const* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  std::size_t const n = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, n, name) == 0) return std::atoll(line.c_str() + n);
  }
  return -1;
}

// The pipe directory, as the library names it.
std::string pipeDirectory() {
  // Takes the folder part of the native name the library gives a probe pipe.
  std::unique_ptr<CQVONamedPipe> probe(CQVOFactory::NewNamedPipe("probe", CQVONamedPipe::PIPE_READ));
  std::string const native = probe->NativeName();
  return native.substr(0, native.rfind('/'));
}

long long zombieChildren() {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  long long count = 0;
  int const me = ::getpid();
  while (dirent* d = ::readdir(proc)) {
    if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + d->d_name + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name sits in parentheses and may itself contain spaces or ')', so parsing starts
    // after the last ')', where the state and the parent's process number follow.
    std::size_t const close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == me && state == 'Z') ++count;
  }
  ::closedir(proc);
  return count;
}

}  // namespace

Sample takeSample() {
  // Computed on the first call only and reused by every later sample.
  static std::string const pipes = pipeDirectory();
  Sample s;
  s.seconds = elapsedSeconds();
  s.rssKiB = statusField("VmRSS:");
  s.threads = statusField("Threads:");
  long long const fds = entries("/proc/self/fd", "", false);
  // Opening the listing of /proc/self/fd adds one descriptor of its own.
  s.handles = fds < 0 ? -1 : fds - 1;  // less the listing's own
  s.pipes = entries(pipes, settings().prefix, false);
  s.tempFiles = entries(settings().workDir + "/files0", "", true) + entries(settings().logDir, "", true) +
                entries(tempDirectory(), "qvostress", false);
  s.zombies = zombieChildren();
  return s;
}

std::string selfPath() {
  char buffer[4096];
  // readlink writes no terminating null, so the string is built from the returned length; the
  // result is empty on failure.
  ssize_t const n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string tempDirectory() {
  char const* t = std::getenv("TMPDIR");
  return t != nullptr && t[0] != '\0' ? t : "/tmp";
}

int processId() { return static_cast<int>(::getpid()); }

bool setReadOnly(std::string const& path, bool readOnly) {
  // 0444 lets everyone read and no one write; 0644 gives write access back to the owner only.
  return ::chmod(path.c_str(), readOnly ? 0444 : 0644) == 0;
}

std::string nativePath(std::string const& path) { return path; }

bool redirectStandardError(std::string const& path) {
  if (std::freopen(path.c_str(), "w", stderr) == nullptr) return false;
  // Unbuffered, so each report reaches the file at once, even if the process ends abruptly.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  return true;
}

}  // namespace stress

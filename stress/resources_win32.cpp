// Windows: the process's resources as the system counts them, and the few system calls the run needs.
#include <windows.h>
#include <io.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "stress.h"

namespace stress {

namespace {

namespace fs = std::filesystem;

long long threadCount() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 t;
  t.dwSize = sizeof t;
  long long count = 0;
  DWORD const me = GetCurrentProcessId();
  for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t)) {
    if (t.th32OwnerProcessID == me) ++count;
  }
  CloseHandle(snap);
  return count;
}

// The run's pipe names in \\.\pipe\, where the system can list them (-1 where it cannot).
long long pipeNames() {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA("\\\\.\\pipe\\*", &found);
  if (h == INVALID_HANDLE_VALUE) return -1;
  long long count = 0;
  std::string const prefix = settings().prefix;
  do {
    if (std::string(found.cFileName).compare(0, prefix.size(), prefix) == 0) ++count;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return count;
}

}  // namespace

Sample takeSample() {
  Sample s;
  s.seconds = elapsedSeconds();
  PROCESS_MEMORY_COUNTERS memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
    s.rssKiB = static_cast<long long>(memory.WorkingSetSize / 1024);
  }
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0) {
    s.handles = handles;
  } else {
    // Wine counts no handles. There the process is a Linux process, whose descriptors (files, pipes,
    // sockets) its drive Z: shows under its Linux process number, which scripts/stress passes on
    // (/proc/self would be the Wine server's, which opens files for its clients).
    char const* unixPid = std::getenv("QVO_STRESS_UNIX_PID");
    if (unixPid != nullptr && unixPid[0] != '\0') {
      std::error_code e;
      long long fds = 0;
      for (auto it = fs::directory_iterator(std::string("Z:/proc/") + unixPid + "/fd", e);
           !e && it != fs::directory_iterator(); it.increment(e)) {
        ++fds;
      }
      if (!e && fds > 0) s.handles = fds;
    }
  }
  s.threads = threadCount();
  s.pipes = pipeNames();
  s.tempFiles = entries(settings().workDir + "/files0", "", true) + entries(settings().logDir, "", true) +
                entries(tempDirectory(), "qvostress", false);
  return s;
}

std::string selfPath() {
  char buffer[MAX_PATH * 4];
  DWORD const n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  return std::string(buffer, n);
}

std::string tempDirectory() {
  char buffer[MAX_PATH + 1];
  DWORD const n = GetTempPathA(sizeof buffer, buffer);
  return std::string(buffer, n);
}

int processId() { return static_cast<int>(GetCurrentProcessId()); }

bool setReadOnly(std::string const& path, bool readOnly) {
  DWORD const attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  DWORD const wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  return SetFileAttributesA(path.c_str(), wanted) != 0;
}

std::string nativePath(std::string const& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

bool redirectStandardError(std::string const& path) {
  if (std::freopen(path.c_str(), "w", stderr) == nullptr) return false;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
  return true;
}

}  // namespace stress

// Windows: starting programs with CreateProcessA, waiting on and terminating process handles,
// redirection files, and Win32's PROCESS_INFORMATION beside the library's storage of the same layout.
// Only OS primitives live here.
#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error.h"
#include "platform/process.h"
#include "platform/win32/child_handles.h"
#include "platform/win32/internal.h"

namespace {
using Storage = qvo::detail::ProcessInformationStorage;
// The asserts tie the library's storage to Win32's PROCESS_INFORMATION: the same size and each of
// the four fields at the same offset. This lets sameLayout copy one into the other byte for byte.
// A change to either layout stops the build here instead of mixing up handles and identifiers.
static_assert(sizeof(Storage) == sizeof(PROCESS_INFORMATION), "PROCESS_INFORMATION layout");
static_assert(offsetof(Storage, hProcess) == offsetof(PROCESS_INFORMATION, hProcess), "hProcess");
static_assert(offsetof(Storage, hThread) == offsetof(PROCESS_INFORMATION, hThread), "hThread");
static_assert(offsetof(Storage, dwProcessId) == offsetof(PROCESS_INFORMATION, dwProcessId), "dwProcessId");
static_assert(offsetof(Storage, dwThreadId) == offsetof(PROCESS_INFORMATION, dwThreadId), "dwThreadId");

// One of the two types as the other: their layouts are the same field for field (checked above).
template <class To, class From>
To sameLayout(From const& from) {
  // `To` is default-constructed and then overwritten by memcpy. This needs a trivially copyable
  // type, and it copies sizeof(To) bytes, which the asserts make equal to sizeof(From) for the two
  // types used here.
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}
}  // namespace

namespace qvo::platform {

const NativeHandle kNoHandle = 0;

namespace {
template <typename Kind>
HANDLE asHandle(Handle<Kind, NativeHandle> h) {
  // A plain reinterpretation with no check; callers test holdsObject or the invalid values
  // themselves.
  return reinterpret_cast<HANDLE>(h.raw);
}
OutputFileHandle outputFile(HANDLE h) { return OutputFileHandle{reinterpret_cast<NativeHandle>(h)}; }
ProcessHandle processHandle(HANDLE h) { return ProcessHandle{reinterpret_cast<NativeHandle>(h)}; }
}  // namespace

OutputFileHandle createRedirectionFile(const std::string& path, SysError* error) {
  // Not inheritable: the start hands it to its own child alone (a child started meanwhile on another
  // thread would otherwise hold it open until that child ends).
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null. Only this path fills `error`,
  // and it returns kNoHandle so that holdsObject is false. CREATE_ALWAYS empties an existing file.
  if (h == INVALID_HANDLE_VALUE) {
    *error = sysError(static_cast<int>(::GetLastError()));
    return OutputFileHandle{kNoHandle};
  }
  return outputFile(h);
}

void closeOutputFile(OutputFileHandle file) {
  if (holdsObject(file) && asHandle(file) != INVALID_HANDLE_VALUE) ::CloseHandle(asHandle(file));
}

// GetStdHandle may give null or INVALID_HANDLE_VALUE when the process has no standard error;
// writeToOutputFile tests both.
OutputFileHandle standardErrorHandle() { return outputFile(::GetStdHandle(STD_ERROR_HANDLE)); }

void writeToOutputFile(OutputFileHandle file, const std::string& text) {
  HANDLE h = asHandle(file);
  // The result of writeAll is not passed on.
  if (h != nullptr && h != INVALID_HANDLE_VALUE) writeAll(h, text.data(), text.size());
}

bool spawnProcess(const SpawnRequest& request, SpawnedProcess* out, SysError* error) {
  STARTUPINFOA si;
  ::ZeroMemory(&si, sizeof(si));
  // The fields start as this process's own standard handles, but Windows reads them only when
  // STARTF_USESTDHANDLES is set. That flag is set only when a redirection replaces one of them.
  si.cb = sizeof(si);
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  if (!request.newConsole) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
  }
  if (holdsObject(request.stdOutput)) {
    si.hStdOutput = asHandle(request.stdOutput);
    si.dwFlags |= STARTF_USESTDHANDLES;
  }
  if (holdsObject(request.stdError)) {
    si.hStdError = asHandle(request.stdError);
    si.dwFlags |= STARTF_USESTDHANDLES;
  }

  // CreateProcessA may write into the command line: hand it a modifiable copy.
  std::vector<char> commandLine(request.commandLine.begin(), request.commandLine.end());
  // A vector built from the string's iterators has no terminator, hence the push_back.
  commandLine.push_back('\0');
  // The child starts its own process group, apart from this process's group.
  DWORD flags = CREATE_NEW_PROCESS_GROUP;
  if (request.newConsole) flags |= CREATE_NEW_CONSOLE;

  PROCESS_INFORMATION pi;
  ::ZeroMemory(&pi, sizeof(pi));
  // The child inherits its standard handles and nothing else of this process.
  HANDLE own[2];
  std::size_t ownCount = 0;
  if (holdsObject(request.stdOutput)) own[ownCount++] = asHandle(request.stdOutput);
  if (holdsObject(request.stdError)) own[ownCount++] = asHandle(request.stdError);
  // A null directory makes the child start in this process's current directory.
  const BOOL ok = createProcessHandingOnly(commandLine.data(), flags,
                                           request.inheritDirectory ? nullptr : request.workingDirectory.c_str(), si,
                                           own, ownCount, &pi);
  // A call that reports success yet gives process id 0 counts as failed, with
  // ERROR_INVALID_PARAMETER. Its handles are closed because a success returned them. On a real
  // failure the code comes from GetLastError and pi holds nothing to close.
  if (!ok || pi.dwProcessId == 0) {
    *error = sysError(static_cast<int>(ok ? ERROR_INVALID_PARAMETER : ::GetLastError()));
    if (ok) {
      ::CloseHandle(pi.hThread);
      ::CloseHandle(pi.hProcess);
    }
    return false;
  }
  ::CloseHandle(pi.hThread);  // the value stays on record; the library never uses the thread
  out->ref.handle = processHandle(pi.hProcess);
  out->ref.pid = pi.dwProcessId;
  out->ref.child = true;
  // The same process handle as ref.handle, as a number. It is released only through releaseProcess
  // on ref. `thread` keeps the closed thread handle's value as a record only.
  out->process = reinterpret_cast<std::uintptr_t>(pi.hProcess);
  out->thread = reinterpret_cast<std::uintptr_t>(pi.hThread);
  out->threadId = pi.dwThreadId;
  return true;
}

// The duplicate gives the ProcessRef its own handle while the caller keeps `process`. A zero value
// is refused before DuplicateHandle is called.
bool adoptProcessHandle(std::uintptr_t process, std::uint32_t pid, ProcessRef* out) {
  HANDLE own = nullptr;
  HANDLE self = ::GetCurrentProcess();
  if (process == 0 ||
      !::DuplicateHandle(self, reinterpret_cast<HANDLE>(process), self, &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return false;
  out->handle = processHandle(own);
  out->pid = pid;
  out->child = false;
  return true;
}

bool openProcessById(std::uint32_t pid, ProcessRef* out, SysError* error) {
  // The identifier may now name any process. OpenProcess returns null on failure, not
  // INVALID_HANDLE_VALUE.
  HANDLE h = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  if (h == nullptr) {
    *error = sysError(static_cast<int>(::GetLastError()));
    return false;
  }
  out->handle = processHandle(h);
  out->pid = pid;
  out->child = false;
  return true;
}

WaitResult waitForProcessEnd(const ProcessRef& ref, Timeout timeout, SysError* error) {
  // Results other than the three known ones are reported as an invalid handle.
  switch (::WaitForSingleObject(asHandle(ref.handle), static_cast<DWORD>(timeout.windowsWait()))) {
    case WAIT_OBJECT_0:
      return WaitResult::Ended;
    case WAIT_TIMEOUT:
      return WaitResult::TimedOut;
    case WAIT_FAILED:
      *error = sysError(static_cast<int>(::GetLastError()));
      return WaitResult::Failed;
    default:
      *error = sysError(static_cast<int>(ERROR_INVALID_HANDLE));
      return WaitResult::Failed;
  }
}

// The bool is unused here. For a process still running, GetExitCodeProcess yields STILL_ACTIVE as
// if it were an exit code, so the status should be read only after an Ended wait, as
// waitForProcess does.
bool readExitStatus(const ProcessRef& ref, bool, int* status, SysError* error) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(asHandle(ref.handle), &code)) {
    *error = sysError(static_cast<int>(::GetLastError()));
    return false;
  }
  *status = static_cast<int>(code);
  return true;
}

bool terminateProcess(const ProcessRef& ref, SysError* error) {
  // The ended process gets exit code 1.
  if (::TerminateProcess(asHandle(ref.handle), 1)) return true;
  *error = sysError(static_cast<int>(::GetLastError()));
  return false;
}

void releaseProcess(const ProcessRef& ref, bool) {
  if (holdsObject(ref.handle)) ::CloseHandle(asHandle(ref.handle));
}

// TerminateProcess on the calling process does not return; atexit handlers and stream buffers are
// skipped.
void exitProcessNow(int status) {
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);  // not reached
}

Storage storageFromProcessInformation(PROCESS_INFORMATION const& pi) { return sameLayout<Storage>(pi); }

// Nothing to set on Windows; the argument is ignored.
void setProcessDescriptorsEnabled(bool) {}

SystemFamily systemFamily() {
  OSVERSIONINFOA version;
  ::ZeroMemory(&version, sizeof(version));
  // The return value of GetVersionExA is not read. A zeroed dwPlatformId, like any platform other
  // than the 95 family and NT, gives otherWindows.
  version.dwOSVersionInfoSize = sizeof(version);
  ::GetVersionExA(&version);
  if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return SystemFamily::windows95;
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) return SystemFamily::windowsNT;
  return SystemFamily::otherWindows;
}

// Enables SeDebugPrivilege in the process token so that OpenProcess can reach processes of other
// users. Each failure returns quietly, and the result of AdjustTokenPrivileges is not read.
void enableDebugPrivilege() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  // Closes the token on every path after it was opened.
  const ScopedHandle held(token);
  TOKEN_PRIVILEGES tp;
  if (::LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &tp.Privileges[0].Luid)) {
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ::AdjustTokenPrivileges(token, FALSE, &tp, sizeof(tp), nullptr, nullptr);
  }
}

}  // namespace qvo::platform

// Copies the stored bytes back into a Win32 PROCESS_INFORMATION. For a process started by exec,
// hThread is the value recorded at the start, whose handle spawnProcess has already closed.
PROCESS_INFORMATION qvo::pid_t::processInfo() { return sameLayout<PROCESS_INFORMATION>(m_processInfo); }

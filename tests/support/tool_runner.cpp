// Running the tools from the tests: through the library's child process without standard input, or
// through the shell when a file is its standard input (the child process class passes none).
#include "support/tool_runner.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "QVOProcess.h"
#include "support/child_process.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace tooltest {

namespace {

std::string nextFile(char const* what) {
  static std::atomic<int> counter{0};
  // The shared atomic counter gives each call a name of its own across threads, e.g. "tool_0.out",
  // then "tool_1.err".
  return "tool_" + std::to_string(counter++) + "." + what;
}

std::string readBack(std::string const& path) {
  std::string text = qvotest::readFile(path);
  // readFile's "<missing>" text for an absent file becomes an empty result.
  return text == "<missing>" ? std::string() : unixLines(text);
}

}  // namespace

std::string unixLines(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

struct Tool::State {
  std::string out = nextFile("out");
  std::string err = nextFile("err");
  std::unique_ptr<CQVOProcess> process;  // without input
  std::future<int> shell;                // with input
  bool finished = false;
  ToolResult result;
};

Tool::Tool(std::string const& program, std::string const& arguments, std::string const& input)
    : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  if (input.empty()) {
    s.process = std::make_unique<CQVOProcess>(qvotest::helperProgramPath(program).c_str(), arguments.c_str(), "",
                                              s.err.c_str(), s.out.c_str(), false);
    // A failed spawn marks the tool finished, so finish returns the default result: exit code -1
    // and empty output.
    if (s.process->Spawn(false) != 0) s.finished = true;
    return;
  }
#ifdef _WIN32
  std::string const command = "\"\"" + qvotest::helperProgramPath(program) + "\" " + arguments + " < " + input +
                              " > " + s.out + " 2> " + s.err + "\"";
#else
  // The program path is put in single quotes; arguments go to the shell as they are given.
  std::string const command =
      "'" + qvotest::helperProgramPath(program) + "' " + arguments + " < " + input + " > " + s.out + " 2> " + s.err;
#endif
  s.shell = std::async(std::launch::async, [command] {
    int const status = std::system(command.c_str());
#ifdef _WIN32
    return status;
#else
    // A process ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  });
}

Tool::~Tool() {
  // With 0 the shell branch skips its wait_for, and get() blocks until the command ends; the
  // output files are removed only after that.
  finish(0);
  std::remove(m_state->out.c_str());
  std::remove(m_state->err.c_str());
}

ToolResult Tool::finish(long timeoutMs) {
  State& s = *m_state;
  // Later calls return the stored result without waiting again.
  if (s.finished) return s.result;
  if (s.process) {
    int status = -1;
    // A positive return from Wait is taken as the end of the process; any other kills it and
    // reports -2.
    if (s.process->Wait(&status, timeoutMs) > 0) {
      s.result.exitCode = status;
    } else {
      s.process->Kill(true);
      s.result.exitCode = -2;
    }
  } else if (s.shell.valid()) {
    // The shell cannot be killed from here: a hang shows as the test's own time-out.
    if (timeoutMs > 0 && s.shell.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
      s.result.exitCode = -2;
    s.result.exitCode = s.shell.get();
  }
  s.finished = true;
  s.result.out = readBack(s.out);
  s.result.err = readBack(s.err);
  return s.result;
}

int Tool::pid() const {
  // A tool run through the shell has no process object, so it gives 0.
  if (!m_state->process || m_state->finished) return 0;
  return static_cast<int>(m_state->process->pid());
}

ToolResult runTool(std::string const& program, std::string const& arguments) {
  // The temporary Tool's destructor removes the output files after finish has read them back.
  return Tool(program, arguments).finish();
}

}  // namespace tooltest

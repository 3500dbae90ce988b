// qvolog: reads the log files of programs built on QVOBase (cat, follow, stats).
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"

int main(int argc, char** argv) {
  using namespace qvotools;
  LogOptions options;
  std::string error;
  if (!parseLogOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "qvolog: %s (qvolog --help tells more)\n", error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kQvologUsage, stdout);
    return kExitOk;
  }
  // cat and stats hold the log and its backup in memory while they read them: a log larger than the
  // memory this process can have is said, never a crash.
  try {
    if (options.command == "cat") return runCat(options);
    if (options.command == "follow") return runFollow(options);
    return runStats(options);
  } catch (std::bad_alloc const&) {
  } catch (std::length_error const&) {
  }
  std::fflush(stdout);
  std::fprintf(stderr, "qvolog: %s and its backup are too large to be read into this process's memory\n",
               options.log.c_str());
  return kExitNothing;
}

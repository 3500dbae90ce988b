// Fuzz target: qvo::Log::initTrace on random trace configuration files.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "QVOLog.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // One file per process, in the working folder (the fuzz run's own): parallel fuzzing jobs do not share
  // it, and it is removed after each input.
  static std::string const path = "qvo_fuzz_trace_" + std::to_string(getpid()) + ".txt";
  // A "<SYSLOG>" line would send to whatever host it names (name lookups, connections, a sender
  // thread): the key is spelt otherwise, so the line switches a module instead. Facility and name
  // lines are read as they are.
  std::string text(reinterpret_cast<char const*>(data), size);
  for (std::size_t at = text.find("<SYSLOG>"); at != std::string::npos; at = text.find("<SYSLOG>", at))
    text[at + 7] = '!';
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  qvo::Log log("stdout", false);
  QVO_FUZZ_CHECK(log.initTrace(path));
  (void)log.isModuleTraced("ALL");
  (void)log.isModuleTraced("NET");
  std::remove(path.c_str());
  return 0;
}

// The command line of qvopipe and its help text.
#include "pipe_options.h"

#include <cstdlib>

namespace qvotools {

char const* const kQvopipeUsage =
    "usage: qvopipe listen NAME [--variant nt|lwbso] [--open-timeout MS]\n"
    "       qvopipe send NAME [TEXT|-] [--variant nt|lwbso] [--open-timeout MS]\n"
    "       qvopipe pair BASE [--suffixes IN OUT] [--variant nt|lwbso] [--open-timeout MS]\n"
    "       qvopipe --help\n"
    "\n"
    "Speaks QVOBase's named pipes through the library itself.\n"
    "  listen  opens the reading end of the one-way pipe NAME (creating it when the writer is not there\n"
    "          yet), prints what arrives on standard output until the writer closes\n"
    "  send    opens the writing end of NAME, writes TEXT (standard input for - or no TEXT), closes\n"
    "  pair    opens the two-channel pipe named from BASE and the suffixes (default _a and _b, the\n"
    "          channels BASE_a and BASE_b; the peer uses the same base and suffixes): standard input goes\n"
    "          to the peer, what the peer sends to standard output, until the peer closes\n"
    "Options:\n"
    "  --variant nt     CQVONamedPipeNT, which the library's factory builds (default)\n"
    "  --variant lwbso  CQVONamedPipeNTLWBSO, the blocking variant: it has no time-outs\n"
    "  --open-timeout MS  how long to wait for the other end, -1 without limit (lwbso: -1 only).\n"
    "                   listen and pair wait without limit by default; send waits 0 ms: a listener\n"
    "                   must be there\n"
    "\n"
    "Examples:\n"
    "  qvopipe listen results > results.bin\n"
    "  qvopipe send results \"job 42 done\"\n"
    "  echo status | qvopipe pair job\n"
    "  qvopipe listen results --variant lwbso\n"
    "\n"
    "Exit codes: 0 done, 1 failed (no such pipe, refused, no peer in time, peer gone), 2 usage error,\n"
    "  130 interrupted (Ctrl-C or a request to end: the end is closed first, so no pipe files stay).\n";

// Fills options from args and returns true, or returns false with error set. Options may come
// before, between or after the positional arguments. Fields are only written, never reset, so any
// default comes from the PipeOptions the caller passes in.
bool parsePipeOptions(std::vector<std::string> const& args, PipeOptions& options, std::string& error) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string const& a = args[i];
    // Help wins at once, and later arguments go unchecked. An error in an earlier argument has
    // already returned false, though.
    if (a == "--help" || a == "-h") {
      options.help = true;
      return true;
    }
    // Only arguments that start with "--" are options, and each takes a value. A lone "-" (read
    // standard input) and other single-dash words stay positional.
    if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      // The next argument is taken as the value even if it starts with "--". For example,
      // "--variant --help" is reported as a bad variant.
      std::string const& v = args[++i];
      if (a == "--variant") {
        if (v != "nt" && v != "lwbso") {
          error = "--variant is nt or lwbso, not '" + v + "'";
          return false;
        }
        options.blocking = v == "lwbso";
      } else if (a == "--open-timeout") {
        char* end = nullptr;
        long const ms = std::strtol(v.c_str(), &end, 10);
        // An empty string passes the end check, since end then points at its terminator, so it is
        // tested on its own. "10ms" stops at 'm' and fails, and "-2" fails the lower bound.
        if (v.empty() || *end != '\0' || ms < -1) {
          error = "--open-timeout needs milliseconds (-1: no limit)";
          return false;
        }
        options.openTimeout = ms;
        options.openTimeoutGiven = true;
      } else if (a == "--suffixes") {
        // The first suffix is already v, so a second argument must follow it.
        if (i + 1 >= args.size()) {
          error = "--suffixes needs two values";
          return false;
        }
        options.inputSuffix = v;
        options.outputSuffix = args[++i];
      } else {
        error = "unknown option " + a;
        return false;
      }
      continue;
    }
    positional.push_back(a);
  }
  // For example, "listen" alone gives "no pipe name", and only options gives "no command".
  if (positional.size() < 2) {
    error = positional.empty() ? "no command" : "no pipe name";
    return false;
  }
  options.command = positional[0];
  options.name = positional[1];
  if (options.command != "listen" && options.command != "send" && options.command != "pair") {
    error = "unknown command '" + options.command + "'";
    return false;
  }
  // Only send takes a third positional, its TEXT.
  std::size_t const allowed = options.command == "send" ? 3 : 2;
  if (positional.size() > allowed) {
    error = "too many arguments";
    return false;
  }
  if (positional.size() == 3) {
    options.text = positional[2];
    // For "-", text keeps the dash but textGiven stays false, so the data is read from standard
    // input.
    options.textGiven = options.text != "-";
  }
  if (options.name.empty()) {
    error = "the pipe name is empty";
    return false;
  }
  // Only an explicit non-negative time-out is refused with lwbso. The untouched default is never
  // judged, and "--open-timeout -1" passes.
  if (options.blocking && options.openTimeout >= 0 && options.openTimeoutGiven) {
    error = "the lwbso variant has no time-outs: it waits for the other end without limit (--open-timeout -1)";
    return false;
  }
  // This runs after the lwbso check, so a blocking send with no time-out given is not refused for
  // its 0 ms default.
  if (options.command == "send" && !options.openTimeoutGiven) options.openTimeout = 0;
  return true;
}

}  // namespace qvotools

// Children that talk back over named pipe pairs: both variants, both start orders, and the faults of a
// peer (killed mid-message, closing early, never connecting), with every message numbered and summed.
#include <cstdlib>
#include <memory>
#include <thread>

#include "QVOPipe.h"
#include "QVOProcess.h"
#include "stress.h"

namespace stress {

namespace {

enum class Variant { overlapped = 0, blocking = 1 };
enum class Fault { none = 0, kill = 1, earlyClose = 2, childNeverConnects = 3, parentNeverConnects = 4 };

// Exit codes of the child.
constexpr int kChildDone = 0;
constexpr int kChildCorrupt = 3;
constexpr int kChildSequence = 4;
constexpr int kChildOpenFailed = 5;
constexpr int kChildBroken = 6;
constexpr int kChildNobodyCame = 7;
constexpr int kChildClosedEarly = 10;

char const* variantName(Variant v) { return v == Variant::overlapped ? "CQVONamedPipeNT" : "CQVONamedPipeNTLWBSO"; }

std::unique_ptr<CQVONamedPipe> makePipe(Variant v, std::string const& name) {
  if (v == Variant::overlapped) return std::unique_ptr<CQVONamedPipe>(CQVOFactory::NewNamedPipe(name.c_str(), "_a", "_b"));
  return std::make_unique<CQVONamedPipeNTLWBSO>(name.c_str(), "_a", "_b");
}

// Reads exactly `size` bytes; false when the pipe failed first.
bool readExact(CQVONamedPipe& pipe, void* buffer, int size) {
  char* bytes = static_cast<char*>(buffer);
  int total = 0;
  while (total < size) {
    long const n = pipe.Read(bytes + total, size - total, -1);
    if (n <= 0) return false;
    total += static_cast<int>(n);
  }
  return true;
}

bool writeAll(CQVONamedPipe& pipe, std::string const& bytes) {
  return pipe.Write(bytes.data(), static_cast<int>(bytes.size()), -1) == static_cast<long>(bytes.size());
}

// Reads one frame: 1 when whole and intact, 0 when the pipe failed, -1 when it came corrupt.
int readFrame(CQVONamedPipe& pipe, FrameHeader& h, std::string& payload) {
  if (!readExact(pipe, &h, sizeof h)) return 0;
  payload.clear();
  if (h.magic != kMagic) return -1;
  if (h.length != kEndLength) {
    if (h.length > 65536) return -1;
    payload.resize(h.length);
    if (h.length > 0 && !readExact(pipe, &payload[0], static_cast<int>(h.length))) return 0;
  }
  return frameIntact(h, payload) ? 1 : -1;
}

void closePipe(CQVONamedPipe& pipe) { static_cast<CQVOIOStream&>(pipe).Close(); }

// Waits for the child's end by polling with 0 and 1 ms time-outs (and, now and then, one long wait).
// Returns true with its status, false (a finding) when it did not end within the limit.
bool waitChild(CQVOProcess& child, Random& r, int& status, std::string const& what) {
  qvo::pid_t pid = child.pid();
  Watch watch(what + ": the child does not end", 60, [pid]() mutable { CQVOOperatingSystem::kill(pid, true); });
  for (;;) {
    long const timeout = r.chance(0.1) ? 30000 : r.between(0, 1);
    int const got = child.Wait(&status, timeout);
    if (got > 0) return true;
    if (got < 0) {
      tally().bad("process wait failed", what + ": " + child.GetLastDiagnostic().c_str());
      return false;
    }
    if (watch.fired()) return false;
    tally().work("process waits with a 0 or 1 ms time-out that found the child running", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void exchange(unsigned id, unsigned n, Random& r) {
  auto const v = r.chance(0.5) ? Variant::overlapped : Variant::blocking;
  bool const parentFirst = r.chance(0.5);
  Fault fault = Fault::none;
  int const roll = r.between(0, 99);
  if (roll < 15) {
    fault = Fault::kill;
  } else if (roll < 25) {
    fault = Fault::earlyClose;
  } else if (roll < 30 && v == Variant::overlapped) {
    fault = Fault::childNeverConnects;  // the blocking variant waits for its peer without limit
  } else if (roll < 35) {
    fault = Fault::parentNeverConnects;
  }
  int const messages = r.between(5, 60);
  int const killAfter = r.between(0, messages - 1);
  int const closeAfter = r.between(1, messages - 1);
  int const maxPayload = v == Variant::overlapped ? 3000 : 400;
  std::string const name = settings().prefix + "_" + std::to_string(id) + "_" + std::to_string(n);
  std::string const what = std::string(variantName(v)) + (parentFirst ? ", parent first" : ", child first");
  // A child whose peer never comes waits with a time-out, which only the overlapped variant takes (the
  // blocking one waits for its peer without limit: that is its contract).
  Variant const childVariant = fault == Fault::parentNeverConnects ? Variant::overlapped : v;

  // A pipe that nobody else opens, with a 0 or 1 ms open time-out: refused at once, nothing left behind.
  if (r.chance(0.2)) {
    auto probe = makePipe(Variant::overlapped, name + "_probe");
    long const t = r.between(0, 1);
    Watch watch("open with a " + std::to_string(t) + " ms time-out", 30, [&probe] { closePipe(*probe); });
    if (probe->Open(t)) {
      tally().bad("open with a 0 or 1 ms time-out succeeded with nobody there", name);
    } else {
      tally().fault("pipe opened with a 0 or 1 ms time-out, nobody there: refused");
    }
  }

  std::string const args = "--child " + name + " " + std::to_string(static_cast<int>(childVariant)) + " " +
                           (parentFirst ? "1" : "0") + " " + std::to_string(static_cast<int>(fault)) + " " +
                           std::to_string(closeAfter);
  CQVOProcess child(CQVOString(settings().self.c_str()), CQVOString(args.c_str()), CQVOString(""), nullptr, nullptr,
                    false);
  if (child.Spawn(false) != 0) {
    tally().bad("child not started", child.GetLastDiagnostic().c_str());
    return;
  }
  tally().work("children started and waited for");
  int status = 0;

  if (fault == Fault::parentNeverConnects) {
    tally().fault("the child's peer never connected");
    if (waitChild(child, r, status, what) && status != kChildNobodyCame) {
      tally().bad("a child whose peer never came did not report it", "exit " + std::to_string(status));
    }
    return;
  }

  auto pipe = makePipe(v, name);
  qvo::pid_t pid = child.pid();
  Watch watch(what + " exchange " + name, 120, [&pipe, pid]() mutable {
    closePipe(*pipe);
    CQVOOperatingSystem::kill(pid, true);
  });

  if (fault == Fault::childNeverConnects) {
    tally().fault("the peer never connected");
    if (pipe->Open(static_cast<long>(r.between(20, 200)))) {
      tally().bad("open succeeded though the peer never connected", name);
    }
    closePipe(*pipe);
    if (waitChild(child, r, status, what) && status != kChildDone) {
      tally().bad("child that never connected ended wrongly", "exit " + std::to_string(status));
    }
    return;
  }

  if (!parentFirst) {
    // The child creates the pipe: wait until it is there, then join it.
    bool pending = false;
    for (int i = 0; i < 5000 && !pending && !watch.fired(); ++i) {
      pending = pipe->ConnectionPending();
      if (!pending) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!pending) tally().bad("the child's pipe never became pending", what);
  }
  if (!pipe->Open(20000)) {
    tally().bad("open failed", what + " " + name);
    qvo::pid_t p = child.pid();
    CQVOOperatingSystem::kill(p, true);
    waitChild(child, r, status, what);
    return;
  }
  tally().work(std::string("pipe pairs opened, ") + what);

  int received = 0;
  bool failed = false;
  bool killed = false;
  for (int seq = 1; seq <= messages; ++seq) {
    std::string const payload = r.letters(r.between(1, maxPayload));
    std::string const frame = makeFrame(static_cast<std::uint32_t>(seq), payload);
    bool ok = true;
    if (fault == Fault::kill && seq == killAfter + 1) {
      // Mid-message: killed before this frame is sent, or just after, while the child reads or echoes it.
      bool const sendFirst = r.chance(0.5);
      if (sendFirst) ok = writeAll(*pipe, frame);
      int const k = child.Kill(true);
      if (k != 0) tally().bad("kill of a running child did not report it killed", std::to_string(k) + " " + child.GetLastDiagnostic().c_str());
      killed = true;
      if (!sendFirst) ok = writeAll(*pipe, frame);
    } else {
      ok = writeAll(*pipe, frame);
    }
    FrameHeader h{};
    std::string back;
    int got = ok ? readFrame(*pipe, h, back) : 0;
    if (got < 0) {
      tally().bad("message corrupt", what);
      failed = true;
      break;
    }
    if (got == 0) {
      failed = true;
      break;
    }
    if (h.seq != static_cast<std::uint32_t>(seq)) {
      tally().bad(h.seq < static_cast<std::uint32_t>(seq) ? "message duplicated" : "message reordered",
                  what + ": " + std::to_string(h.seq) + " for " + std::to_string(seq));
    } else if (back != payload) {
      tally().bad("message corrupt", what + ": another payload came back");
    }
    ++received;
    tally().work("messages sent and echoed intact");
  }
  if (!failed && fault == Fault::none) {
    FrameHeader h{};
    std::string back;
    if (!writeAll(*pipe, makeEndFrame(static_cast<std::uint32_t>(messages + 1))) || readFrame(*pipe, h, back) != 1 ||
        h.length != kEndLength) {
      tally().bad("end of the exchange lost", what);
    }
  }
  if (killed && !failed) {
    // Killed after its last echo: the next read sees the end.
    FrameHeader h{};
    std::string back;
    failed = readFrame(*pipe, h, back) == 0;
  }
  closePipe(*pipe);
  // A killed child was waited for by Kill, which saw its end: later waits fail by contract.
  bool const ended = killed ? false : waitChild(child, r, status, what);
  switch (fault) {
    case Fault::none:
      if (failed) tally().bad("message lost: the pipe failed with no fault injected", what);
      if (received != messages) tally().bad("message lost", what);
      if (ended && status != kChildDone) tally().bad("child reported a fault", what + ": exit " + std::to_string(status));
      break;
    case Fault::kill:
      tally().fault(std::string("child killed mid-message, ") + variantName(v));
      if (!killed) break;
      if (!failed) tally().bad("the pipe to a killed child did not fail", what);
      if (received > killAfter + 1) tally().bad("messages echoed by a killed child", what);
      if (failed && child.Wait(&status, 0) == -1) {
        tally().fault("  reported: Kill said killed, the pipe failed, later waits fail");
      } else {
        tally().bad("a killed child still waited for", what);
      }
      break;
    case Fault::earlyClose:
      tally().fault(std::string("peer closed its end early, ") + variantName(v));
      if (!failed) tally().bad("the pipe to a peer that closed did not fail", what);
      if (received != closeAfter) {
        tally().bad("message lost: bytes written before the peer's close did not all arrive",
                    what + ": " + std::to_string(received) + " of " + std::to_string(closeAfter));
      }
      if (ended && status != kChildClosedEarly)
        tally().bad("child that closed early ended wrongly", "exit " + std::to_string(status));
      else if (failed && received == closeAfter)
        tally().fault("  reported: every message before the close arrived, then the pipe failed");
      break;
    default:
      break;
  }
}

}  // namespace

void pipeWorker(unsigned id) {
  Random r(100 + id);
  for (unsigned n = 0; running(); ++n) {
    exchange(id, n, r);
    std::this_thread::sleep_for(std::chrono::milliseconds(r.between(10, 60)));
  }
}

int childMain(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string const name = argv[0];
  auto const v = static_cast<Variant>(std::atoi(argv[1]));
  bool const parentFirst = std::atoi(argv[2]) != 0;
  auto const fault = static_cast<Fault>(std::atoi(argv[3]));
  int const closeAfter = std::atoi(argv[4]);
  if (fault == Fault::childNeverConnects) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return kChildDone;
  }
  // A child whose parent died (the run cut short) must not wait for it for ever: the blocking variant
  // waits for its peer without limit.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::minutes(5));
    std::_Exit(kChildBroken);
  }).detach();
  auto pipe = makePipe(v, name);
  if (parentFirst) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (fault == Fault::parentNeverConnects) return pipe->Open(200) ? kChildOpenFailed : kChildNobodyCame;
  if (!pipe->Open(30000)) return kChildOpenFailed;
  std::uint32_t expected = 1;
  int count = 0;
  bool ended = false;
  for (;;) {
    FrameHeader h{};
    std::string payload;
    int const got = readFrame(*pipe, h, payload);
    if (got == 0) return ended ? kChildDone : kChildBroken;
    if (got < 0) return kChildCorrupt;
    if (h.length == kEndLength) {
      if (!writeAll(*pipe, makeEndFrame(h.seq))) return kChildBroken;
      ended = true;
      continue;
    }
    if (h.seq != expected) return kChildSequence;
    ++expected;
    if (!writeAll(*pipe, makeFrame(h.seq, payload))) return kChildBroken;
    if (fault == Fault::earlyClose && ++count == closeAfter) {
      closePipe(*pipe);
      return kChildClosedEarly;
    }
  }
}

}  // namespace stress

// The qvopipe tool against this program's own pipe ends: listen, send and pair, in both pipe variants
// and both start orders (the tool's end first or this program's), and its messages for each failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "QVOPipe.h"
#include "platform/pipe.h"
#include "support/child_process.h"
#include "support/pipe_support.h"
#include "support/tool_runner.h"

namespace {

using pipetest::Background;
using pipetest::eventually;
using pipetest::uniqueName;

// The limit passed to Open for every end in these tests.
constexpr long kOpenLimit = 60000;

struct Variant {
  // The blocking variant (lwbso) is read one byte at a time with -1. The other is read up to a
  // whole buffer with 0.
  char const* option;  // qvopipe's --variant
  bool blocking;
};

// This program's end of a single pipe, or of a pair from a base name, in the variant.
std::unique_ptr<CQVONamedPipe> makeEnd(Variant v, std::string const& name, CQVONamedPipe::PIPE_ACCESS_MODE mode) {
  // READ_WRITE makes a pair from the base name with the suffixes "_a" and "_b" instead of a single
  // pipe.
  if (mode == CQVONamedPipe::PIPE_READ_WRITE) {
    if (v.blocking) return std::make_unique<CQVONamedPipeNTLWBSO>(name.c_str(), "_a", "_b");
    return std::unique_ptr<CQVONamedPipe>(CQVOFactory::NewNamedPipe(name.c_str(), "_a", "_b"));
  }
  if (v.blocking) return std::make_unique<CQVONamedPipeNTLWBSO>(name.c_str(), mode);
  return std::unique_ptr<CQVONamedPipe>(CQVOFactory::NewNamedPipe(name.c_str(), mode));
}

// True once an end of that shape waits for its peer (whoever made it).
bool waiting(std::string const& name, CQVONamedPipe::PIPE_ACCESS_MODE peerMode) {
  // The probe takes the peer's shape and is never opened; ConnectionPending tells whether an end
  // of the other shape is waiting, and the probe goes away on return.
  std::unique_ptr<CQVONamedPipe> probe(peerMode == CQVONamedPipe::PIPE_READ_WRITE
                                           ? CQVOFactory::NewNamedPipe(name.c_str(), "_a", "_b")
                                           : CQVOFactory::NewNamedPipe(name.c_str(), peerMode));
  return probe->ConnectionPending();
}

// Reads until the other end closes.
std::string readAll(CQVONamedPipe& pipe, bool blocking) {
  std::string got;
  char buffer[256];
  for (;;) {
    long const n = blocking ? pipe.Read(buffer, 1, -1) : pipe.Read(buffer, sizeof buffer, 0);
    // Zero, for the other end closing, and negative, for a failure, both end the reading.
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// Parameters: the variant, and whether the tool's end is made first.
class QvopipeTest : public ::testing::TestWithParam<std::tuple<Variant, bool>> {
 protected:
  Variant variant() const { return std::get<0>(GetParam()); }
  bool toolFirst() const { return std::get<1>(GetParam()); }
  std::string variantOption() const { return std::string(" --variant ") + variant().option; }

  // Opens this program's end after the tool's end waits (tool first), or before starting the tool
  // (whose start `startTool` is), in the background; true when it opened.
  template <typename StartTool>
  bool openWithTool(CQVONamedPipe& end, std::string const& name, CQVONamedPipe::PIPE_ACCESS_MODE toolMode,
                    CQVONamedPipe::PIPE_ACCESS_MODE endMode, StartTool startTool) {
    // With the tool first, this end opens only after a probe in this end's shape sees the tool
    // waiting. Otherwise Open runs in the background, a probe in the tool's shape waits until this
    // end is pending, and only then does the tool start.
    if (toolFirst()) {
      startTool();
      // An EXPECT rather than an ASSERT, so Open is still tried and its own result decides.
      EXPECT_TRUE(eventually([&] { return waiting(name, endMode); }));
      return end.Open(kOpenLimit);
    }
    Background<bool> opening([&] { return end.Open(kOpenLimit); });
    EXPECT_TRUE(eventually([&] { return waiting(name, toolMode); }));
    startTool();
    // ended() is checked before get(), so an Open that never finished counts as a failure.
    return opening.ended() && opening.get();
  }
};

TEST_P(QvopipeTest, ListenPrintsWhatArrivesUntilTheWriterCloses) {
  std::string const name = uniqueName("qvopipe_listen");
  std::unique_ptr<CQVONamedPipe> writer = makeEnd(variant(), name, CQVONamedPipe::PIPE_WRITE);
  std::unique_ptr<tooltest::Tool> tool;
  ASSERT_TRUE(openWithTool(*writer, name, CQVONamedPipe::PIPE_WRITE, CQVONamedPipe::PIPE_READ,
                           [&] { tool = std::make_unique<tooltest::Tool>("qvopipe", "listen " + name + variantOption()); }));
  std::string const message = "first line\nsecond line\n";
  ASSERT_EQ(writer->Write(message.data(), static_cast<int>(message.size()), -1), static_cast<long>(message.size()));
  // Closing the writer is what ends the tool's listen, and with it the tool.
  writer.reset();  // closes
  tooltest::ToolResult const r = tool->finish();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The tool prints exactly the bytes that arrived, adding nothing.
  EXPECT_EQ(r.out, message);
}

TEST_P(QvopipeTest, SendWritesTheTextAndCloses) {
  std::string const name = uniqueName("qvopipe_send");
  std::unique_ptr<CQVONamedPipe> reader = makeEnd(variant(), name, CQVONamedPipe::PIPE_READ);
  std::unique_ptr<tooltest::Tool> tool;
  ASSERT_TRUE(openWithTool(*reader, name, CQVONamedPipe::PIPE_READ, CQVONamedPipe::PIPE_WRITE, [&] {
    tool = std::make_unique<tooltest::Tool>("qvopipe",
                                            "send " + name + " \"job 42 done\" --open-timeout -1" + variantOption());
  }));
  // The text comes without a line feed, and the tool closes its end after it, which ends readAll.
  EXPECT_EQ(readAll(*reader, variant().blocking), "job 42 done");
  tooltest::ToolResult const r = tool->finish();
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_P(QvopipeTest, PairSendsStandardInputToThePeerAndPrintsWhatThePeerSends) {
  std::string const name = uniqueName("qvopipe_pair");
  std::string const input = name + ".in";
  qvotest::writeFile(input, "ping\n");
  std::unique_ptr<CQVONamedPipe> peer = makeEnd(variant(), name, CQVONamedPipe::PIPE_READ_WRITE);
  std::unique_ptr<tooltest::Tool> tool;
  ASSERT_TRUE(openWithTool(*peer, name, CQVONamedPipe::PIPE_READ_WRITE, CQVONamedPipe::PIPE_READ_WRITE, [&] {
    tool = std::make_unique<tooltest::Tool>("qvopipe", "pair " + name + variantOption(), input);
  }));
  char got[5] = {};
  // A read may return fewer bytes than asked for, so this loops until all five of "ping\n" have
  // come.
  for (int have = 0; have < 5;) {
    long const n = variant().blocking ? peer->Read(got + have, 1, -1) : peer->Read(got + have, 5 - have, 0);
    ASSERT_GT(n, 0);
    have += static_cast<int>(n);
  }
  EXPECT_EQ(std::string(got, 5), "ping\n");
  ASSERT_EQ(peer->Write(CQVOString("pong\n")), 5);
  // Closing the peer ends the tool's pair, so it exits after printing "pong\n".
  peer.reset();
  tooltest::ToolResult const r = tool->finish();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "pong\n");
  std::remove(input.c_str());
}

// Four instances, named for example nt_ToolFirst or lwbso_ProgramFirst.
INSTANTIATE_TEST_SUITE_P(VariantsAndStartOrders, QvopipeTest,
                         ::testing::Combine(::testing::Values(Variant{"nt", false}, Variant{"lwbso", true}),
                                            ::testing::Bool()),
                         [](auto const& info) {
                           return std::string(std::get<0>(info.param).option) +
                                  (std::get<1>(info.param) ? "_ToolFirst" : "_ProgramFirst");
                         });

TEST(Qvopipe, SaysWhyItFailsWithExitCodeOneAndRefusesBadUsageWithTwo) {
  std::string const nobody = uniqueName("qvopipe_nobody");
  struct Case {
    std::string arguments;
    int exitCode;
    char const* message;
  } const cases[] = {
      {"send " + nobody + " text", 1, "no such pipe: nobody listens on"},
      {"send " + nobody + " text --variant lwbso", 1, "no such pipe: nobody listens on"},
      {"listen " + nobody + " --open-timeout 200", 1, "no peer came to"},
      {"pair " + nobody + " --open-timeout 200", 1, "no peer came to"},
      {"listen " + nobody + " --variant lwbso --open-timeout 200", 2, "has no time-outs"},
      {"listen " + nobody + " --variant fast", 2, "--variant is nt or lwbso"},
      {"listen", 2, "no pipe name"},
      {"shout x", 2, "unknown command"},
      {"listen a b", 2, "too many arguments"},
  };
  for (Case const& c : cases) {
    tooltest::ToolResult const r = tooltest::runTool("qvopipe", c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << ": " << r.err;
  }
  tooltest::ToolResult const help = tooltest::runTool("qvopipe", "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Examples:"), std::string::npos);
  EXPECT_NE(help.out.find("Exit codes:"), std::string::npos);
}

TEST(Qvopipe, IsRefusedByAPipeWhoseTwoEndsAreConnected) {
  std::string const name = uniqueName("qvopipe_busy");
  std::unique_ptr<CQVONamedPipe> reader(CQVOFactory::NewNamedPipe(name.c_str(), CQVONamedPipe::PIPE_READ));
  std::unique_ptr<CQVONamedPipe> writer(CQVOFactory::NewNamedPipe(name.c_str(), CQVONamedPipe::PIPE_WRITE));
  // The reader opens in the background, and once the writer sees it pending, the writer opens, so
  // both ends of the pipe are taken before the tool tries it.
  Background<bool> opening([&] { return reader->Open(kOpenLimit); });
  ASSERT_TRUE(eventually([&] { return writer->ConnectionPending(); }));
  ASSERT_TRUE(writer->Open(kOpenLimit));
  ASSERT_TRUE(opening.ended() && opening.get());
  tooltest::ToolResult const r = tooltest::runTool("qvopipe", "send " + name + " text");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("is refused: it is in use"), std::string::npos) << r.err;
}

TEST(Qvopipe, SaysThePeerIsGoneWhenTheReaderClosesBeforeTheInputEnds) {
  std::string const name = uniqueName("qvopipe_gone");
  std::string const input = name + ".in";
  // 8 << 20 is 8388608 bytes. "-" makes send read its text from standard input, which is this
  // file.
  qvotest::writeFile(input, std::string(8 << 20, 'x'));  // far more than any pipe holds
  std::unique_ptr<CQVONamedPipe> reader(CQVOFactory::NewNamedPipe(name.c_str(), CQVONamedPipe::PIPE_READ));
  Background<bool> opening([&] { return reader->Open(kOpenLimit); });
  ASSERT_TRUE(eventually([&] { return waiting(name, CQVONamedPipe::PIPE_WRITE); }));
  tooltest::Tool tool("qvopipe", "send " + name + " -", input);
  // The reader opens only once the tool has connected.
  ASSERT_TRUE(opening.ended() && opening.get());
  char some[16];
  EXPECT_GT(reader->Read(some, sizeof some, 0), 0);
  // Closing the reader after a few bytes leaves the tool writing to a pipe with no reader.
  reader.reset();
  tooltest::ToolResult const r = tool.finish();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the peer of " + name + " is gone"), std::string::npos) << r.err;
  std::remove(input.c_str());
}

#ifndef _WIN32
bool exists(std::string const& path) {
  struct stat st;
  // lstat does not follow a symbolic link, so any directory entry with that path counts.
  return ::lstat(path.c_str(), &st) == 0;
}

// Ctrl-C while the tool waits for its peer, or while it reads from it: the end is closed first, so the
// socket and lock file of the pipe it created do not stay in the pipe directory, and it ends with 130.
TEST(Qvopipe, InterruptedClosesItsEndAndLeavesNoPipeFiles) {
  struct Case {
    char const* variant;
    bool peerConnected;  // interrupted while reading rather than while waiting for the peer
  } const cases[] = {{"nt", false}, {"lwbso", false}, {"nt", true}, {"lwbso", true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + (c.peerConnected ? ", reading" : ", waiting"));
    std::string const name = uniqueName("qvopipe_interrupted");
    // The path of the pipe's socket, which the tool's listen creates.
    std::string const socket = qvo::platform::pipeNamePrefix() + name;
    tooltest::Tool tool("qvopipe", "listen " + name + " --variant " + c.variant);
    // The tool's listen end waits for a writer before the signal is sent.
    ASSERT_TRUE(eventually([&] { return waiting(name, CQVONamedPipe::PIPE_WRITE); }));
    std::unique_ptr<CQVONamedPipe> writer(CQVOFactory::NewNamedPipe(name.c_str(), CQVONamedPipe::PIPE_WRITE));
    if (c.peerConnected) {
      ASSERT_TRUE(writer->Open(kOpenLimit));
      ASSERT_EQ(writer->Write("x", 1, -1), 1);
    }
    ASSERT_TRUE(exists(socket));
    ASSERT_GT(tool.pid(), 0);
    ASSERT_EQ(::kill(tool.pid(), SIGINT), 0);
    tooltest::ToolResult const r = tool.finish();
    // 130 is the exit code for an interrupted run.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(socket));
    EXPECT_FALSE(exists(socket + ".lock"));
  }
}

// A pipe directory that another user owns is refused with its own message, not taken for a missing pipe.
TEST(Qvopipe, SaysThatAnotherUsersPipeIsRefused) {
  // Only root can chown the directory to another user, so without root the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory to another user takes root";
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  std::string const runtime = std::string(cwd) + "/" + uniqueName("qvopipe_owner");
  std::string const pipes = runtime + "/qvo-pipes";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(pipes.c_str(), 0700), 0);
  ASSERT_EQ(::chown(pipes.c_str(), 65534, 65534), 0);  // nobody's
  // The variable is saved so it can be put back, or unset if it was not set before, after the
  // cases.
  char const* old = std::getenv("XDG_RUNTIME_DIR");
  std::string const saved = old != nullptr ? old : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // the tool's; this program's pipe directory is fixed
  for (char const* arguments : {"send job text", "listen job --open-timeout 200"}) {
    tooltest::ToolResult const r = tooltest::runTool("qvopipe", arguments);
    EXPECT_EQ(r.exitCode, 1) << arguments;
    EXPECT_NE(r.err.find("job is refused: it belongs to another user"), std::string::npos) << arguments << ": "
                                                                                            << r.err;
  }
  if (old != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  // rmdir only removes an empty directory, so its success shows the tool made nothing in it.
  EXPECT_EQ(::rmdir(pipes.c_str()), 0);  // nothing was made in it
  EXPECT_EQ(::rmdir(runtime.c_str()), 0);
}
#endif

}  // namespace

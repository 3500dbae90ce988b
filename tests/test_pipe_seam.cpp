// Tests of the seam's native-pipe primitives: naming, one instance, direction, busy, waiting for and
// cancelling, transfer and the end of the other side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/event.h"
#include "platform/pipe.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using qvo::platform::NativeError;
using qvo::platform::PipeHandle;
using qvo::platform::PipeDirection;
using qvo::platform::PipeError;
namespace pf = qvo::platform;

// Upper bound passed to wait_for on the std::async futures; a result that is not ready within it
// fails the assertion instead of the test waiting on the future's result.
constexpr auto kHangGuard = std::chrono::seconds(30);

// The run number is drawn once per process and the counter grows with every call, so no two calls
// in one run return the same name; e.g. a second call with "busy" gives the prefix plus
// "seam<run>_busy_2".
std::string uniqueName(char const* what) {
  static const unsigned run = std::random_device{}();
  static int counter = 0;
  return pf::pipeNamePrefix() + "seam" + std::to_string(run) + "_" + what + "_" + std::to_string(++counter);
}

// A created pipe and its other end, connected.
struct Connected {
  // The destructor closes other before creator; a test that closes an end early stores
  // invalidPipeHandle in that field.
  PipeHandle creator = pf::invalidPipeHandle();
  PipeHandle other = pf::invalidPipeHandle();
  ~Connected() {
    pf::pipeClose(other);
    pf::pipeClose(creator);
  }
};

// Connects two ends of `name`; the creator uses `creatorDirection`, asynchronous handles throughout.
void connect(std::string const& name, PipeDirection creatorDirection, Connected& c) {
  // ASSERT_* in a void function only returns from connect, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  ASSERT_EQ(pf::pipeCreate(name.c_str(), creatorDirection, true, c.creator), 0);
  // The other end takes the opposite direction, because opening with the creator's own direction
  // is denied (see TheCreatorsDirectionIsDeniedAndLeavesTheInstanceFree).
  const PipeDirection otherDirection =
      creatorDirection == PipeDirection::read ? PipeDirection::write : PipeDirection::read;
  ASSERT_EQ(pf::pipeOpen(name.c_str(), otherDirection, true, c.other), 0);
  // The record must be pointer-aligned and initialised with its completion event before any
  // operation uses it.
  alignas(void*) unsigned char record[pf::kPipeIoRecordSize];
  pf::EventHandle done = pf::eventCreate(pf::EventWaiters::threadsAndPipes);
  pf::pipeIoRecordInit(record, done);
  // The other end has already opened, so with no time limit this connect completes as soon as it
  // accepts that waiting client.
  ASSERT_EQ(pf::pipeConnect(c.creator, record, pf::Timeout::unlimited(), pf::kNoEvent), 0);
  // The event can be closed once pipeConnect has returned, since the record is not used again.
  pf::eventClose(done);
}

// One asynchronous operation record with its own completion event.
struct Record {
  alignas(void*) unsigned char bytes[pf::kPipeIoRecordSize];
  pf::EventHandle event = pf::eventCreate(pf::EventWaiters::threadsAndPipes);
  // Each Record ties its bytes to its own event, and the destructor closes that event; copying is
  // deleted so no two Records share or double-close one event.
  Record() { pf::pipeIoRecordInit(bytes, event); }
  ~Record() { pf::eventClose(event); }
  Record(Record const&) = delete;
  Record& operator=(Record const&) = delete;
};

// Issues one read of up to size bytes; on failure it returns an empty string and, if asked, stores
// the native error code. A success may return fewer bytes than requested, so callers loop.
std::string readSome(PipeHandle h, std::uint32_t size, int* error = nullptr) {
  Record r;
  std::string buffer(size, '\0');
  std::uint32_t count = 0;
  const int e = pf::pipeRead(h, &buffer[0], size, r.bytes, pf::kNoEvent, count).native;
  if (error != nullptr) *error = e;
  buffer.resize(e == 0 ? count : 0);
  return buffer;
}

// Issues a single pipeWrite of the whole string and returns its native error code (0 on success);
// the transferred count is discarded.
int writeAll(PipeHandle h, std::string const& bytes) {
  Record r;
  std::uint32_t count = 0;
  return pf::pipeWrite(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), r.bytes,
                       pf::kNoEvent, count).native;
}

TEST(PipeSeam, CreatorAndOpenerOfMatchingDirectionsExchangeBytes) {
  // Both directions are checked, so each of creator and opener serves once as writer and once as
  // reader.
  for (PipeDirection creatorDirection : {PipeDirection::read, PipeDirection::write}) {
    const std::string name = uniqueName("match");
    Connected c;
    ASSERT_NO_FATAL_FAILURE(connect(name, creatorDirection, c));
    PipeHandle writer = creatorDirection == PipeDirection::write ? c.creator : c.other;
    PipeHandle reader = creatorDirection == PipeDirection::write ? c.other : c.creator;
    ASSERT_EQ(writeAll(writer, "hello"), 0);
    // Reads are repeated because one read may deliver only part of the five bytes.
    std::string got;
    while (got.size() < 5) got += readSome(reader, 16);
    EXPECT_EQ(got, "hello");
  }
}

TEST(PipeSeam, OpeningAMissingPipeReportsNotFound) {
  PipeHandle h;
  // Each uniqueName call yields a fresh name, so both this open and the availability check below
  // use names that no creator ever made.
  EXPECT_EQ(pf::pipeOpen(uniqueName("missing").c_str(), PipeDirection::read, true, h), PipeError::notFound);
  EXPECT_FALSE(pf::isValidPipeHandle(h));
  EXPECT_FALSE(pf::pipeWaitAvailable(uniqueName("missing").c_str()));
}

TEST(PipeSeam, TheCreatorsDirectionIsDeniedAndLeavesTheInstanceFree) {
  const std::string name = uniqueName("deny");
  PipeHandle creator, other;
  ASSERT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::read, true, creator), 0);
  // A denied open must not take the single instance: the instance still counts as available, and
  // an open in the opposite direction succeeds.
  EXPECT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::read, true, other), PipeError::accessDenied);
  EXPECT_TRUE(pf::pipeWaitAvailable(name.c_str()));
  ASSERT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::write, true, other), 0);
  pf::pipeClose(other);
  pf::pipeClose(creator);
}

TEST(PipeSeam, OneInstanceOnly) {
  const std::string name = uniqueName("busy");
  PipeHandle h;
  PipeHandle creator;
  ASSERT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::read, true, creator), 0);
  // While the creator holds the name, a second create fails with pipeBusy whatever its direction.
  EXPECT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::read, true, h), NativeError::pipeBusy);
  EXPECT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::write, true, h), NativeError::pipeBusy);
  PipeHandle other;
  ASSERT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::write, true, other), 0);
  // Taken, before and after the creator has accepted the connection.
  EXPECT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::write, true, h), NativeError::pipeBusy);
  Record r;
  // The client has already opened, so connect returns 0 at once.
  ASSERT_EQ(pf::pipeConnect(creator, r.bytes, pf::Timeout::unlimited(), pf::kNoEvent), 0);
  EXPECT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::write, true, h), NativeError::pipeBusy);
  EXPECT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::read, true, h), NativeError::pipeBusy);
  // With the only instance connected, no instance counts as available.
  EXPECT_FALSE(pf::pipeWaitAvailable(name.c_str()));
  pf::pipeClose(other);
  pf::pipeClose(creator);
  // The name is free again once the creator has closed.
  ASSERT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::write, true, creator), 0);
  pf::pipeClose(creator);
}

TEST(PipeSeam, AskingWhetherAnInstanceWaitsDoesNotTakeIt) {
  const std::string name = uniqueName("avail");
  PipeHandle creator, other;
  ASSERT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::write, true, creator), 0);
  // The creator waits for a client on another thread while the main thread asks about availability
  // twice.
  auto waiting = std::async(std::launch::async, [&] {
    Record r;
    return pf::pipeConnect(creator, r.bytes, pf::Timeout::unlimited(), pf::kNoEvent);
  });
  EXPECT_TRUE(pf::pipeWaitAvailable(name.c_str()));
  EXPECT_TRUE(pf::pipeWaitAvailable(name.c_str()));
  // The two availability checks must not have used up the instance: this open still succeeds and
  // the waiting connect completes.
  ASSERT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::read, true, other), 0);
  ASSERT_EQ(waiting.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_EQ(waiting.get(), 0);
  pf::pipeClose(other);
  pf::pipeClose(creator);
}

TEST(PipeSeam, WaitingForTheOtherEndEndsAtTheTimeOutOrTheCancelEvent) {
  const std::string name = uniqueName("wait");
  PipeHandle creator;
  ASSERT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::read, true, creator), 0);
  Record r;
  // With no client, a 50 ms connect returns a nonzero error; the same record is reused by the
  // cancellable connect below.
  EXPECT_NE(pf::pipeConnect(creator, r.bytes, pf::Timeout::ms(50), pf::kNoEvent), 0);

  pf::EventHandle cancel = pf::eventCreate(pf::EventWaiters::threadsAndPipes);
  auto waiting = std::async(std::launch::async,
                            [&] { return pf::pipeConnect(creator, r.bytes, pf::Timeout::unlimited(), cancel); });
  // Still pending after 50 ms shows that the connect blocks until the event is set.
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  pf::eventSet(cancel);
  ASSERT_EQ(waiting.wait_for(kHangGuard), std::future_status::ready);
  // A connect ended by the cancel event reports PipeError::noData.
  EXPECT_EQ(waiting.get(), PipeError::noData);
  pf::eventClose(cancel);
  pf::pipeClose(creator);
}

TEST(PipeSeam, TheCancelEventEndsABlockedReadButNotOneWithData) {
  const std::string name = uniqueName("cancel");
  Connected c;
  ASSERT_NO_FATAL_FAILURE(connect(name, PipeDirection::read, c));
  pf::EventHandle cancel = pf::eventCreate(pf::EventWaiters::threadsAndPipes);
  Record r;
  char buffer[8];
  auto reading = std::async(std::launch::async, [&] {
    std::uint32_t count = 0;
    // No bytes have been written yet, so this read blocks until the cancel event is set.
    return pf::pipeRead(c.creator, buffer, sizeof buffer, r.bytes, cancel, count);
  });
  EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  pf::eventSet(cancel);
  ASSERT_EQ(reading.wait_for(kHangGuard), std::future_status::ready);
  // A cancelled read returns ioPending, and the seam leaves the event set, as the next check
  // shows.
  EXPECT_EQ(reading.get(), NativeError::ioPending);
  EXPECT_TRUE(pf::eventIsSet(cancel));

  // Bytes already there are read although the event is still set.
  ASSERT_EQ(writeAll(c.other, "xy"), 0);
  std::uint32_t count = 0;
  // Up to 1000 attempts, 1 ms apart; a failed attempt resets count to 0 so the loop goes on. It
  // shows that data already present is returned although cancel is still set.
  for (int i = 0; i < 1000 && count == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (pf::pipeRead(c.creator, buffer, sizeof buffer, r.bytes, cancel, count) != 0) count = 0;
  }
  EXPECT_EQ(std::string(buffer, count), "xy");
  // The caller has to reset the event itself before it can cancel again.
  pf::eventReset(cancel);
  EXPECT_FALSE(pf::eventIsSet(cancel));
  pf::eventClose(cancel);
}

TEST(PipeSeam, TheOtherEndsCloseBreaksThePipeAfterItsBytes) {
  const std::string name = uniqueName("broken");
  Connected c;
  ASSERT_NO_FATAL_FAILURE(connect(name, PipeDirection::read, c));
  ASSERT_EQ(writeAll(c.other, "abc"), 0);
  // The bytes are written before the close, so they must still arrive before the pipe reports
  // brokenPipe.
  pf::pipeClose(c.other);
  // Marked invalid so that the destructor of Connected does not close this end a second time.
  c.other = pf::invalidPipeHandle();
  std::string got;
  int e = 0;
  while (e == 0 && got.size() < 3) got += readSome(c.creator, 16, &e);
  EXPECT_EQ(got, "abc");
  // Once the three bytes are consumed, the next read reports brokenPipe.
  readSome(c.creator, 16, &e);
  EXPECT_EQ(e, NativeError::brokenPipe);

  const std::string name2 = uniqueName("broken2");
  Connected d;
  ASSERT_NO_FATAL_FAILURE(connect(name2, PipeDirection::read, d));
  // Closing the creator leaves the opener writing to a pipe whose reading end is gone.
  pf::pipeClose(d.creator);
  d.creator = pf::invalidPipeHandle();
  // A write finds the pipe being closed (Windows: ERROR_NO_DATA, where a read gets ERROR_BROKEN_PIPE).
  EXPECT_EQ(writeAll(d.other, std::string(100000, 'x')), PipeError::noData);
}

TEST(PipeSeam, AHandleUsedAgainstItsDirectionOrAfterCloseFails) {
  const std::string name = uniqueName("dir");
  Connected c;
  ASSERT_NO_FATAL_FAILURE(connect(name, PipeDirection::read, c));
  int e = 0;
  // The opener was opened for writing and the creator for reading, so a read on the first and a
  // write on the second must both fail.
  readSome(c.other, 4, &e);
  EXPECT_NE(e, 0);
  EXPECT_NE(writeAll(c.creator, "x"), 0);
  pf::pipeClose(c.other);
  // The value is copied before the field is cleared, so that it can be used after the close.
  PipeHandle closed = c.other;
  c.other = pf::invalidPipeHandle();
#ifndef _WIN32
  // Windows may hand the value to the next object; the seam's own table never does.
  EXPECT_EQ(writeAll(closed, "x"), PipeError::badHandle);
#else
  (void)closed;
#endif
}

TEST(PipeSeam, SocketWaitTreatsValuesThatAreNoOpenSocketAsReadable) {
  // Negative values and a descriptor far above any open one all count as readable, with or without
  // a timeout.
  EXPECT_TRUE(pf::socketWaitReadable(-1, pf::Timeout::ms(0)));
  EXPECT_TRUE(pf::socketWaitReadable(-5, pf::Timeout::ms(1500)));
  EXPECT_TRUE(pf::socketWaitReadable(1 << 20, pf::Timeout::ms(1500)));
}

#ifndef _WIN32
// Files that a creator which died left behind: its socket (nobody listening) and an unlocked lock file.
TEST(PipeSeam, FilesOfADeadCreatorCountAsNoPipe) {
  const std::string name = uniqueName("stale");
  {
    PipeHandle h;
    // Creating and closing a real pipe first makes sure that the pipe directory exists for the
    // hand-made files below.
    ASSERT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::read, true, h), 0);  // makes the directory
    pf::pipeClose(h);
  }
  // The socket is bound at the pipe's path but never listens, then closed, leaving a socket file
  // that nobody serves, like a creator that died.
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, name.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::chmod(name.c_str(), 0620);
  ::close(s);
  ::close(::open((name + ".lock").c_str(), O_CREAT | O_RDWR, 0600));

  PipeHandle h;
  // The leftover files count as no pipe: opening reports notFound, nothing is available, and a new
  // creator can still take the name.
  EXPECT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::write, true, h), PipeError::notFound);
  EXPECT_FALSE(pf::pipeWaitAvailable(name.c_str()));
  ASSERT_EQ(pf::pipeCreate(name.c_str(), PipeDirection::write, true, h), 0);
  PipeHandle other;
  EXPECT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::read, true, other), 0);
  pf::pipeClose(other);
  pf::pipeClose(h);
  struct stat st;
  // After the new creator and its client close, neither the socket file nor the lock file remains.
  EXPECT_NE(::stat(name.c_str(), &st), 0);
  EXPECT_NE(::stat((name + ".lock").c_str(), &st), 0);
}

// A creator killed while connected (SIGKILL: its close never runs) leaves its socket and lock file; the
// end that stays removes them when it closes, so that killed peers do not fill the pipe directory.
TEST(PipeSeam, TheEndThatStaysRemovesTheFilesOfAKilledCreator) {
  const std::string name = uniqueName("killed");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child becomes the creator, so that it can be killed while connected without its close ever
  // running.
  const ::pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PipeHandle h;
    const bool made = pf::pipeCreate(name.c_str(), PipeDirection::write, true, h) == 0;
    const char c = made ? '1' : '0';
    // The child reports '1' or '0' through the ready pipe and exits if it could not create the
    // pipe or report.
    if (::write(ready[1], &c, 1) != 1 || !made) ::_exit(1);
    pf::pipeConnect(h, nullptr, pf::Timeout::unlimited(), pf::kNoEvent);
    ::alarm(60);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  // Blocking on the child's report makes sure the pipe exists before the parent opens it.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(c, '1');
  PipeHandle other;
  ASSERT_EQ(pf::pipeOpen(name.c_str(), PipeDirection::read, true, other), 0);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  int error = 0;
  // A read on the surviving end returns no bytes and reports brokenPipe.
  EXPECT_EQ(readSome(other, 4, &error), "");
  EXPECT_EQ(error, NativeError::brokenPipe);
  pf::pipeClose(other);
  struct stat st;
  // After the surviving end closes, the socket, the lock file and the claim file must all be gone.
  for (const char* suffix : {"", ".lock", ".claim"}) {
    EXPECT_NE(::stat((name + suffix).c_str(), &st), 0) << name + suffix << " is left";
  }
}

TEST(PipeSeam, SocketWaitPollsDescriptorsBeyondTheSelectLimit) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Moving the descriptor to FD_SETSIZE + 10 puts it beyond the range an fd_set can hold.
  const int high = ::dup2(pair[0], FD_SETSIZE + 10);
  ASSERT_EQ(high, FD_SETSIZE + 10);
  // With nothing written, the wait reports not readable, both at once and after 20 ms.
  EXPECT_FALSE(pf::socketWaitReadable(high, pf::Timeout::ms(0)));
  EXPECT_FALSE(pf::socketWaitReadable(high, pf::Timeout::ms(20)));
  ASSERT_EQ(::write(pair[1], "x", 1), 1);
  // After one byte is written, even a wait with no time limit returns true.
  EXPECT_TRUE(pf::socketWaitReadable(high, pf::Timeout::unlimited()));
  ::close(high);
  ::close(pair[0]);
  ::close(pair[1]);
}
#endif

}  // namespace

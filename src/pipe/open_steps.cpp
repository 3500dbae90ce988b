// Steps of opening a named pipe shared by both variants: the open-or-create sequence of one channel, the
// joining end's wait for the second channel and the test hook.
#include "pipe/open_steps.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "pipe/channels.h"
#include "platform/error.h"

namespace qvo::pipe {

namespace {
std::atomic<OpenHook> g_hook{nullptr};
}

void setOpenHook(OpenHook hook) { g_hook.store(hook); }

void callOpenHook(CQVONamedPipe const* pipe, OpenStage stage) {
  if (OpenHook hook = g_hook.load()) hook(pipe, stage);
}

OpenedChannel openOrCreateChannel(CQVONamedPipe const* pipe, char const* nativeName, Mode mode, bool overlapped,
                                  unsigned long retries) {
  OpenedChannel opened;
  opened.openedAs = mode;
  opened.error = platform::pipeOpen(nativeName, directionOf(mode), overlapped, opened.handle);
  if (!opened.error) return opened;
  callOpenHook(pipe, OpenStage::beforeCreate);
  {
    CQVOGuard guard(CQVONamedPipe::m_creationLock);
    opened.error = platform::pipeCreate(nativeName, directionOf(mode), overlapped, opened.handle);
  }
  if (!opened.error) {
    opened.created = true;
    return opened;
  }
  if (opened.error == platform::NativeError::pipeBusy) {
    // The other end created it after this end looked: open it as it is before turning round.
    const platform::SysError again = platform::pipeOpen(nativeName, directionOf(mode), overlapped, opened.handle);
    if (!again) {
      opened.error = again;
      return opened;
    }
    if (retries != 0) return openOrCreateChannel(pipe, nativeName, opposite(mode), overlapped, retries - 1);
  }
  return opened;
}

platform::SysError joinSecondChannel(CQVONamedPipe const* pipe, char const* nativeName, Mode mode, bool overlapped,
                      platform::Timeout timeout, void*& handle, Mode& openedAs) {
  const platform::Deadline deadline(timeout);
  bool announced = false;
  for (int round = 0;; ++round) {
    platform::PipeHandle h;
    platform::SysError e = platform::pipeOpen(nativeName, directionOf(mode), overlapped, h);
    shared::store(handle, h.raw);
    if (!e) {
      openedAs = mode;
      return e;
    }
    if (e != platform::PipeError::notFound) {
      e = platform::pipeOpen(nativeName, directionOf(opposite(mode)), overlapped, h);
      shared::store(handle, h.raw);
      if (!e) {
        openedAs = opposite(mode);
        return e;
      }
    }
    if (e != platform::PipeError::notFound) return e;
    if (deadline.passed()) return e;
    if (!announced) {
      announced = true;
      callOpenHook(pipe, OpenStage::waitingForSecondChannel);
    }
    // The other end creates the channel right after its first one is connected: poll briefly at
    // first, then every few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(round + 1, 10)));
  }
}

}  // namespace qvo::pipe

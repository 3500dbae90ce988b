// What both named-pipe variants do alike with their native channels: asking whether an end waits, and
// reading and setting the members that a Close from another thread reads while Open sets them. (The
// base class closes and releases the channels for both.)
#ifndef QVOBASE_PIPE_CHANNELS_H
#define QVOBASE_PIPE_CHANNELS_H

#include "QVOPipe.h"
#include "platform/pipe.h"

namespace qvo::pipe {

// Whether an instance of the pipe's native name (for a pair: the input channel, then the output channel)
// waits for a connection.
inline bool connectionPending(CQVONamedPipe const& pipe) {
  if (!pipe.TwoNativePipes()) return platform::pipeWaitAvailable(pipe.NativeName());
  return platform::pipeWaitAvailable(pipe.NativeInputChannelName()) ||
         platform::pipeWaitAvailable(pipe.NativeOutputChannelName());
}

// A pipe's handles, created flags and open flag are plain members of the public classes; Open sets them
// while a Close from another thread (which ends Open's wait) may read them. They are read and set
// through these, atomically: a value set before the open flag is seen by whoever sees the flag.
namespace shared {
template <class T>
T load(T const& member) {
  return __atomic_load_n(&member, __ATOMIC_ACQUIRE);
}
template <class T>
void store(T& member, T value) {
  __atomic_store_n(&member, value, __ATOMIC_RELEASE);
}
}  // namespace shared

}  // namespace qvo::pipe

#endif  // QVOBASE_PIPE_CHANNELS_H

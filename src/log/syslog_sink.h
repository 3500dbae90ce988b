// Where a log's syslog copies go: a destination parsed from its text, and the sink that sends the
// messages there (a datagram at once, or a stream through a sender thread), reporting a collector
// that is away and back on standard error.
#ifndef QVOBASE_LOG_SYSLOG_SINK_H
#define QVOBASE_LOG_SYSLOG_SINK_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "QVOExport.h"
#include "log/syslog_message.h"
#include "platform/socket.h"

namespace qvo::syslog {

// The system's local log socket, which journald serves too.
constexpr char kSystemSocket[] = "/dev/log";
// The port of a collector named without one, for UDP and TCP alike.
constexpr unsigned short kDefaultPort = 514;
// Limit of the messages waiting for a TCP collector; past it new messages are dropped.
constexpr std::size_t kStreamQueueLimit = std::size_t{16} << 20;

// A destination as written: "local" (kSystemSocket), "local:<path>", "udp:<host>[:<port>]" or
// "tcp:<host>[:<port>]"; an IPv6 address goes in brackets ("udp:[::1]:514"). The scheme may be in
// any case.
struct Destination {
  enum class Kind { local, udp, tcp };
  Kind kind = Kind::udp;
  std::string host;  // udp, tcp
  unsigned short port = kDefaultPort;
  std::string path;  // local
  // The destination as the messages name it: "udp:collector:514", "local:/dev/log".
  std::string name() const;
};

// Reads `text` into `out`; false (with the reason in `problem`) when it is not a destination.
bool parseDestination(std::string_view text, Destination* out, std::string* problem);

// A sink sends the messages of one destination. Datagrams (UDP, the local socket) go out at once with
// one call that never waits: a message longer than kDatagramLimit is cut with kCutMarker, and what the
// system refuses is lost (counted). A stream (TCP) frames each message with its length (octet
// counting) and queues it for the sink's sender thread, which connects, sends, reconnects with
// growing pauses after a failure, and gives up after kGiveUpAfter of failures without a connection:
// from then on the sink drops every message.
//
// A collector that cannot be reached is reported once on standard error, and once again when it is
// back (a datagram destination counts as back once its sends have succeeded for a few seconds).
// Thread safety: send may be called from any thread.
class Sink {
 public:
  // Opens `destination`: resolves the address (may wait for the name service) and, for a datagram
  // destination, opens the socket. Null, with the reason in `problem`, when the address cannot be
  // found or the system refuses the socket. A TCP sink starts its sender thread.
  static std::unique_ptr<Sink> open(Destination const& destination, Identity identity, std::string* problem);
  // Stops the sink (stop()).
  ~Sink();
  Sink(Sink const&) = delete;
  Sink& operator=(Sink const&) = delete;

  Identity const& identity() const { return m_identity; }
  // Sends or queues one message; never waits for the network.
  void send(std::string_view message);
  // Ends the sender thread of a TCP sink: it first sends what is queued, for kStopGrace at most, unless
  // the collector is away. Later messages are dropped. Harmless twice.
  void stop();
  // At process exit, once the system has ended the other threads: forgets the sender thread.
  void abandon();

  static constexpr std::chrono::milliseconds kConnectTimeout{3000};
  static constexpr std::chrono::milliseconds kFirstPause{100};
  static constexpr std::chrono::milliseconds kLongestPause{5000};
  static constexpr std::chrono::milliseconds kStopGrace{2000};
  static constexpr std::chrono::seconds kBackAfter{3};

 private:
  using Clock = std::chrono::steady_clock;

  Sink(Destination const& destination, Identity identity, platform::SocketAddress const& address);

  // Datagrams.
  void sendDatagram(std::string_view message);
  bool connectDatagram(Clock::time_point now);

  // The stream's sender thread and its steps.
  void senderLoop();
  bool connectStream(std::unique_lock<std::mutex>& lock);
  bool sendTaken(std::unique_lock<std::mutex>& lock);
  void closeSocket();
  void pauseAfterFailure(std::unique_lock<std::mutex>& lock);

  // Reports (standard error), once per stretch.
  void reportAway(std::string const& reason);
  void reportBack();

  Destination const m_destination;
  std::string const m_name;  // m_destination.name()
  Identity const m_identity;
  platform::SocketAddress const m_address;

  std::mutex m_lock;  // everything below
  platform::SocketHandle m_socket = platform::kNoSocket;
  bool m_away = false;               // reported away, not yet back
  std::uint64_t m_lost = 0;          // messages not sent since the collector went away
  // Datagrams: when the next connect may be tried; the last failure; successes since then.
  Clock::time_point m_nextConnect{};
  Clock::time_point m_lastFailure{};
  unsigned m_successes = 0;
  // Stream.
  std::thread m_sender;
  std::condition_variable m_wake;
  std::string m_queued;              // framed messages waiting
  std::string m_taken;               // the sender's batch
  std::size_t m_takenSent = 0;       // bytes of m_taken the system has taken
  std::atomic<bool> m_stopping{false};  // read by the sender without the lock while it waits
  bool m_stopped = false;
  bool m_abandoned = false;  // at process exit, by the one thread left
  bool m_gaveUp = false;
  bool m_slowReported = false;
  Clock::time_point m_stopDeadline{};
  Clock::time_point m_failingSince{};
  std::chrono::milliseconds m_pause{kFirstPause};
};

// Messages waiting together, back to back, in the order added; cleared for reuse (the memory stays).
class MessageBatch {
 public:
  void add(std::string_view message) {
    m_bytes.append(message.data(), message.size());
    m_ends.push_back(m_bytes.size());
  }
  bool empty() const { return m_ends.empty(); }
  std::size_t bytes() const { return m_bytes.size(); }
  void clear() {
    m_bytes.clear();
    m_ends.clear();
  }
  // Hands each message to `sink`, oldest first.
  void sendTo(Sink& sink) const {
    std::size_t begin = 0;
    for (std::size_t end : m_ends) {
      sink.send(std::string_view(m_bytes).substr(begin, end - begin));
      begin = end;
    }
  }
  void swap(MessageBatch& other) noexcept {
    m_bytes.swap(other.m_bytes);
    m_ends.swap(other.m_ends);
  }

 private:
  std::string m_bytes;
  std::vector<std::size_t> m_ends;
};

namespace detail {
// For the library's own tests only: how long a TCP sink tries to reach its collector before it gives
// up (60 s unless set). Zero puts the default back.
QVO_API void setSyslogGiveUpTime(std::chrono::milliseconds after);
}  // namespace detail

}  // namespace qvo::syslog

#endif  // QVOBASE_LOG_SYSLOG_SINK_H

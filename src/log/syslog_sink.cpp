// Syslog destinations and their sinks: datagrams sent at once, a TCP stream through a sender thread
// that reconnects with growing pauses and gives up after a minute without a collector, and the
// reports of a collector that is away and back.
#include "log/syslog_sink.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <system_error>

#include "log/output.h"
#include "platform/library_pin.h"

namespace qvo::syslog {

namespace {

constexpr std::chrono::milliseconds kDefaultGiveUp{60000};
std::atomic<long long> g_giveUpMs{kDefaultGiveUp.count()};

// Datagram destinations try a new connect at most this often after a failure.
constexpr std::chrono::milliseconds kDatagramRetry{1000};

// What a failed socket call means, in words.
std::string reasonOf(platform::SysError error) {
  using platform::SocketError;
  if (error == SocketError::hostNotFound) return "no address for that host";
  if (error == SocketError::noSuchSocket) return "no such socket";
  if (error == SocketError::closed) return "connection closed";
  switch (platform::socketErrorNumber(error.native)) {
    case 10013: return "permission denied";
    case 10040: return "message too long";
    case 10049: return "address not available";
    case 10050: return "network down";
    case 10051: return "network unreachable";
    case 10053: return "connection aborted";
    case 10054: return "connection reset";
    case 10055: return "no buffer space";
    case 10058: return "connection closed";
    case 10060: return "timed out";
    case 10061: return "connection refused";
    case 10064: return "host down";
    case 10065: return "host unreachable";
    default: return "system error " + std::to_string(error.native);
  }
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool parsePort(std::string_view text, unsigned short* port) {
  unsigned value = 0;
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return false;
  *port = static_cast<unsigned short>(value);
  return true;
}

// The end of the frame "LEN MSG" of a stream batch that starts at `at`.
std::size_t frameEnd(std::string const& batch, std::size_t at) {
  std::size_t const space = batch.find(' ', at);
  if (space == std::string::npos) return batch.size();
  std::size_t length = 0;
  std::from_chars(batch.data() + at, batch.data() + space, length);
  return space + 1 + length;
}

// Frames "LEN MSG" of a stream batch: from the frame that starts at `from`, the start of the first frame
// that does not end at or before `sent` (the batch's end when all do).
std::size_t frameStart(std::string const& batch, std::size_t from, std::size_t sent) {
  std::size_t at = from;
  while (at < batch.size()) {
    std::size_t const end = frameEnd(batch, at);
    if (end > sent) break;
    at = end;
  }
  return at;
}

std::uint64_t frameCount(std::string const& batch, std::size_t from) {
  std::uint64_t count = 0;
  for (std::size_t at = from; at < batch.size(); at = frameEnd(batch, at)) ++count;
  return count;
}

}  // namespace

namespace detail {
void setSyslogGiveUpTime(std::chrono::milliseconds after) {
  g_giveUpMs.store(after.count() > 0 ? after.count() : kDefaultGiveUp.count());
}
}  // namespace detail

std::string Destination::name() const {
  switch (kind) {
    case Kind::local: return "local:" + path;
    case Kind::udp:
    case Kind::tcp: {
      bool const v6 = host.find(':') != std::string::npos;
      std::string const shown = v6 ? "[" + host + "]" : host;
      return std::string(kind == Kind::udp ? "udp:" : "tcp:") + shown + ":" + std::to_string(port);
    }
  }
  return std::string();
}

bool parseDestination(std::string_view text, Destination* out, std::string* problem) {
  std::size_t const colon = text.find(':');
  std::string const scheme = lower(text.substr(0, colon));
  std::string_view const rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  Destination d;
  if (scheme == "local") {
    d.kind = Destination::Kind::local;
    d.path = colon == std::string_view::npos ? std::string(kSystemSocket) : std::string(rest);
    if (d.path.empty()) {
      *problem = "no socket path in '" + std::string(text) + "'";
      return false;
    }
    *out = d;
    return true;
  }
  if ((scheme != "udp" && scheme != "tcp") || colon == std::string_view::npos) {
    *problem = "unknown destination '" + std::string(text) +
               "' (local, local:<path>, udp:<host>[:<port>], tcp:<host>[:<port>] or off)";
    return false;
  }
  d.kind = scheme == "udp" ? Destination::Kind::udp : Destination::Kind::tcp;
  std::string_view host = rest;
  std::string_view port;
  bool hasPort = false;
  if (!rest.empty() && rest.front() == '[') {
    std::size_t const close = rest.find(']');
    if (close == std::string_view::npos || (close + 1 < rest.size() && rest[close + 1] != ':')) {
      *problem = "bad address in '" + std::string(text) + "'";
      return false;
    }
    host = rest.substr(1, close - 1);
    hasPort = close + 1 < rest.size();
    if (hasPort) port = rest.substr(close + 2);
  } else if (std::count(rest.begin(), rest.end(), ':') == 1) {
    std::size_t const at = rest.find(':');
    host = rest.substr(0, at);
    port = rest.substr(at + 1);
    hasPort = true;
  }
  if (host.empty()) {
    *problem = "no host in '" + std::string(text) + "'";
    return false;
  }
  if (hasPort && !parsePort(port, &d.port)) {
    *problem = "bad port in '" + std::string(text) + "' (1 to 65535)";
    return false;
  }
  d.host = std::string(host);
  *out = d;
  return true;
}

std::unique_ptr<Sink> Sink::open(Destination const& destination, Identity identity, std::string* problem) {
  platform::SocketAddress address;
  platform::SysError error;
  if (destination.kind == Destination::Kind::local) {
    error = platform::socketLocalAddress(destination.path.c_str(), address);
    if (error) {
      *problem = error == platform::SocketError::notSupported ? "no local log socket on this system"
                                                               : "socket path too long: " + destination.path;
      return nullptr;
    }
  } else {
    auto const type =
        destination.kind == Destination::Kind::tcp ? platform::SocketType::stream : platform::SocketType::datagram;
    error = platform::socketResolve(destination.host.c_str(), destination.port, type, address);
    if (error) {
      *problem = "cannot find the address of " + destination.host + " (" + reasonOf(error) + ")";
      return nullptr;
    }
  }
  std::unique_ptr<Sink> sink(new Sink(destination, std::move(identity), address));
  if (destination.kind == Destination::Kind::tcp) {
    // The sender runs the library's code: from now on the library is never unloaded under it.
    platform::keepLibraryLoaded();
    try {
      sink->m_sender = std::thread(&Sink::senderLoop, sink.get());
    } catch (std::system_error const&) {
      *problem = "cannot start the thread that sends to " + sink->m_name;
      return nullptr;
    }
  }
  return sink;
}

Sink::Sink(Destination const& destination, Identity identity, platform::SocketAddress const& address)
    : m_destination(destination), m_name(destination.name()), m_identity(std::move(identity)), m_address(address) {}

Sink::~Sink() {
  if (m_abandoned) return;
  stop();
  closeSocket();
}

void Sink::send(std::string_view message) {
  if (message.empty()) return;
  if (m_destination.kind != Destination::Kind::tcp) {
    sendDatagram(message);
    return;
  }
  char length[24];
  std::size_t const lengthSize =
      static_cast<std::size_t>(std::to_chars(length, length + sizeof length, message.size()).ptr - length);
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_stopping || m_gaveUp) return;
  if (m_queued.size() + lengthSize + 1 + message.size() > kStreamQueueLimit) {
    ++m_lost;
    if (!m_away && !m_slowReported) {
      m_slowReported = true;
      reportProblem("syslog: " + m_name + " does not keep up; records that do not fit in the 16 MiB waiting are dropped.");
    }
    return;
  }
  bool const wasEmpty = m_queued.empty();
  m_queued.append(length, lengthSize);
  m_queued += ' ';
  m_queued.append(message.data(), message.size());
  if (wasEmpty) m_wake.notify_one();
}

// --- datagrams ------------------------------------------------------------------------------------

void Sink::sendDatagram(std::string_view message) {
  char buffer[kDatagramLimit];
  std::string_view const piece = cutForDatagram(message, buffer);
  std::lock_guard<std::mutex> lock(m_lock);
  Clock::time_point const now = Clock::now();
  if (!platform::isOpenSocket(m_socket) && !connectDatagram(now)) {
    ++m_lost;
    return;
  }
  std::size_t sent = 0;
  platform::SysError const error = platform::socketSend(m_socket, piece.data(), piece.size(), sent);
  if (!error) {
    ++m_successes;
    if (m_away && m_successes >= 2 && now - m_lastFailure >= kBackAfter) reportBack();
    return;
  }
  if (error == platform::SocketError::wouldBlock) {
    // The collector is there but its queue is full.
    if (!m_away && !m_slowReported) {
      m_slowReported = true;
      reportProblem("syslog: " + m_name + " does not keep up; records that it cannot take are dropped.");
    }
    return;
  }
  m_lastFailure = now;
  m_successes = 0;
  reportAway(reasonOf(error));
  ++m_lost;
  if (m_destination.kind == Destination::Kind::local) {
    // A local collector that starts again makes a new socket: connect to it anew, a little later.
    closeSocket();
    m_nextConnect = now + kDatagramRetry;
  }
}

bool Sink::connectDatagram(Clock::time_point now) {
  if (now < m_nextConnect) return false;
  platform::SocketHandle socket = platform::kNoSocket;
  platform::SysError error = platform::socketOpen(m_address, platform::SocketType::datagram, socket);
  if (!error) error = platform::socketConnect(socket, m_address);
  if (!error) {
    m_socket = socket;
    return true;
  }
  platform::socketClose(socket);
  m_nextConnect = now + kDatagramRetry;
  m_lastFailure = now;
  m_successes = 0;
  reportAway(reasonOf(error));
  return false;
}

// --- the stream's sender thread ----------------------------------------------------------------

void Sink::stop() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopped) return;
    m_stopped = true;
    m_stopDeadline = Clock::now() + kStopGrace;
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_sender.joinable()) m_sender.join();
}

// Only the calling thread is left: the lock is not taken (an ended thread may hold it), and the
// destructor will not take it either.
void Sink::abandon() {
  if (m_sender.joinable()) m_sender.detach();
  m_abandoned = true;
}

void Sink::senderLoop() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || !m_queued.empty() || m_takenSent < m_taken.size(); });
    bool const pending = !m_queued.empty() || m_takenSent < m_taken.size();
    if (m_stopping && (!pending || m_away || Clock::now() >= m_stopDeadline)) break;
    if (!platform::isOpenSocket(m_socket) && !connectStream(lock)) {
      if (m_gaveUp) return;
      pauseAfterFailure(lock);
      continue;
    }
    if (m_takenSent >= m_taken.size()) {
      m_taken.clear();
      m_takenSent = 0;
      m_taken.swap(m_queued);
    }
    sendTaken(lock);
  }
  m_lost += frameCount(m_taken, m_takenSent) + frameCount(m_queued, 0);
  m_taken.clear();
  m_takenSent = 0;
  m_queued.clear();
  lock.unlock();
  closeSocket();
}

// Opens and connects the socket with the lock let go, for kConnectTimeout at most (less when a stop's
// grace ends first). On failure, reports the collector away (the first failure of a stretch) and gives
// up once the failures have lasted g_giveUpMs.
bool Sink::connectStream(std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  platform::SocketHandle socket = platform::kNoSocket;
  platform::SysError error = platform::socketOpen(m_address, platform::SocketType::stream, socket);
  std::string reason;
  if (!error) {
    error = platform::socketConnect(socket, m_address);
    if (error == platform::SocketError::inProgress) {
      platform::Deadline const deadline(platform::Timeout::ms(static_cast<unsigned long>(kConnectTimeout.count())));
      bool ready = false;
      while (!ready && !deadline.passed()) {
        ready = platform::socketWaitWritable(socket, platform::Timeout::ms(100));
        if (m_stopping.load() && Clock::now() >= m_stopDeadline) break;
      }
      error = ready ? platform::socketConnectResult(socket) : platform::kNoError;
      if (!ready) reason = "no answer within " + std::to_string(kConnectTimeout.count() / 1000) + " s";
    }
  }
  bool const connected = !error && reason.empty();
  if (!connected) platform::socketClose(socket);
  lock.lock();
  Clock::time_point const now = Clock::now();
  if (connected) {
    m_socket = socket;
    m_pause = kFirstPause;
    if (m_away) reportBack();
    return true;
  }
  if (!m_away) m_failingSince = now;
  reportAway(reason.empty() ? reasonOf(error) : reason);
  if (now - m_failingSince >= std::chrono::milliseconds(g_giveUpMs.load())) {
    m_gaveUp = true;
    m_lost += frameCount(m_taken, m_takenSent) + frameCount(m_queued, 0);
    m_taken.clear();
    m_takenSent = 0;
    m_queued.clear();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_failingSince).count();
    reportProblem("syslog: gave up on " + m_name + " after " + std::to_string(seconds) +
                  " s without a connection; its records are dropped from now on.");
  }
  return false;
}

// Sends the batch with the lock let go. When the connection fails, the message being sent is lost
// and the batch resumes after it once connected again.
bool Sink::sendTaken(std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  platform::SysError error = platform::kNoError;
  std::size_t sent = m_takenSent;
  if (platform::socketPeerClosed(m_socket)) error = platform::sysError(platform::SocketError::closed);
  while (!error && sent < m_taken.size()) {
    std::size_t n = 0;
    error = platform::socketSend(m_socket, m_taken.data() + sent, m_taken.size() - sent, n);
    sent += n;
    if (error == platform::SocketError::wouldBlock) {
      error = platform::kNoError;
      if (m_stopping.load() && Clock::now() >= m_stopDeadline) break;
      platform::socketWaitWritable(m_socket, platform::Timeout::ms(100));
    }
  }
  lock.lock();
  if (error) {
    closeSocket();
    if (!m_away) m_failingSince = Clock::now();
    reportAway(reasonOf(error));
  }
  // Whole messages before a break (a failure, or the end of a stop's grace) went out; the one cut by it
  // is lost.
  std::size_t at = frameStart(m_taken, m_takenSent, sent);
  if (at < sent) {
    at = frameEnd(m_taken, at);
    ++m_lost;
  }
  m_takenSent = at;
  return !error;
}

void Sink::pauseAfterFailure(std::unique_lock<std::mutex>& lock) {
  m_wake.wait_for(lock, m_pause, [this] { return m_stopping.load(); });
  m_pause = std::min(m_pause * 2, kLongestPause);
}

void Sink::closeSocket() {
  if (!platform::isOpenSocket(m_socket)) return;
  platform::socketClose(m_socket);
  m_socket = platform::kNoSocket;
}

// --- reports ---------------------------------------------------------------------------------------

void Sink::reportAway(std::string const& reason) {
  if (m_away) return;
  m_away = true;
  m_lost = 0;
  if (m_destination.kind == Destination::Kind::tcp)
    reportProblem("syslog: cannot send to " + m_name + " (" + reason +
                  "); its records wait (up to 16 MiB) while the log reconnects.");
  else
    reportProblem("syslog: cannot send to " + m_name + " (" + reason + "); its records are lost until it is back.");
}

// A stream knows what it could not send; a datagram destination does not (what the system took may
// have been lost as well), so it says nothing of a count.
void Sink::reportBack() {
  m_away = false;
  std::string line = "syslog: " + m_name + " is back";
  if (m_destination.kind == Destination::Kind::tcp && m_lost > 0)
    line += "; " + std::to_string(m_lost) + (m_lost == 1 ? " record was" : " records were") + " lost";
  reportProblem(line + ".");
  m_lost = 0;
}

}  // namespace qvo::syslog

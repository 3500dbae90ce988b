// POSIX (Linux): network and local sockets that never block, with the BSD socket calls; the name
// service through getaddrinfo.
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/posix/internal.h"
#include "platform/socket.h"

namespace qvo::platform {

// The SocketError codes are plain errno values, so callers can compare them directly with errno
// from these calls.
const int SocketError::wouldBlock = EAGAIN;
const int SocketError::inProgress = EINPROGRESS;
const int SocketError::hostNotFound = ENXIO;
const int SocketError::notSupported = EAFNOSUPPORT;
const int SocketError::noSuchSocket = ENOENT;
const int SocketError::closed = EPIPE;

namespace {

// The handle's integer is narrowed to int, which is the descriptor type that the BSD calls take.
int descriptor(SocketHandle socket) { return static_cast<int>(socket.raw); }

sockaddr const* sockaddrOf(SocketAddress const& address) {
  return reinterpret_cast<sockaddr const*>(address.bytes);
}

int familyOf(SocketAddress const& address) { return sockaddrOf(address)->sa_family; }

}  // namespace

// AF_UNSPEC takes IPv4 or IPv6 results in the order getaddrinfo returns them, and the first entry
// that fits is kept.
SysError socketResolve(char const* host, unsigned short port, SocketType type, SocketAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = type == SocketType::stream ? SOCK_STREAM : SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  char service[8];
  // A port has at most five digits, so "65535" plus its NUL fits the 8 bytes. AI_NUMERICSERV skips
  // any lookup of the service name.
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
  addrinfo* found = nullptr;
  int const result = ::getaddrinfo(host, service, &hints, &found);
  if (result != 0) {
    // Only EAI_SYSTEM leaves its cause in errno. Every other getaddrinfo failure, and EAI_SYSTEM
    // with errno 0, is reported as hostNotFound.
    if (result == EAI_SYSTEM && errno != 0) return sysError(errno);
    return sysError(SocketError::hostNotFound);
  }
  // If no entry fits the 128-byte buffer, the result stays hostNotFound even though the lookup
  // succeeded.
  SysError error = sysError(SocketError::hostNotFound);
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_addrlen > sizeof address.bytes) continue;
    std::memcpy(address.bytes, a->ai_addr, a->ai_addrlen);
    address.size = static_cast<unsigned int>(a->ai_addrlen);
    error = kNoError;
    break;
  }
  ::freeaddrinfo(found);
  return error;
}

SysError socketLocalAddress(char const* path, SocketAddress& address) {
  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  std::size_t const length = std::strlen(path);
  // The path plus its NUL must fit sun_path. On Linux, where sun_path holds 108 bytes, a
  // 107-character path is accepted and a 108-character one gives EINVAL.
  if (length == 0 || length >= sizeof local.sun_path) return sysError(EINVAL);
  std::memcpy(local.sun_path, path, length + 1);
  static_assert(sizeof local <= sizeof address.bytes, "a local address fits");
  std::memcpy(address.bytes, &local, sizeof local);
  // The size ends at the terminating NUL, not at the end of sockaddr_un. For example, "/tmp/s"
  // gives the family's offset of 2 plus 7, which is 9.
  address.size = static_cast<unsigned int>(offsetof(sockaddr_un, sun_path) + length + 1);
  return kNoError;
}

SysError socketOpen(SocketAddress const& address, SocketType type, SocketHandle& socket) {
  socket = kNoSocket;
  // Setting the flags at creation leaves no moment in which another thread's exec could inherit
  // the descriptor, or in which a call could block.
  int const kind = (type == SocketType::stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
  int const fd = ::socket(familyOf(address), kind, 0);
  if (fd < 0) return sysError(errno);
  socket = SocketHandle{fd};
  return kNoError;
}

SysError socketConnect(SocketHandle socket, SocketAddress const& address) {
  // Interrupted, a connect goes on in the background: it is then waited for like one in progress.
  if (::connect(descriptor(socket), sockaddrOf(address), address.size) == 0) return kNoError;
  if (errno == EINTR) return sysError(SocketError::inProgress);
  return sysError(errno);
}

SysError socketConnectResult(SocketHandle socket) {
  int error = 0;
  socklen_t size = sizeof error;
  // SO_ERROR holds the connect's pending error. It reads 0 once the connection succeeded.
  if (::getsockopt(descriptor(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return sysError(errno);
  return sysError(error);
}

bool socketWaitWritable(SocketHandle socket, Timeout timeout) {
  // The deadline is fixed before the loop, so a retry after EINTR only waits for the time that is
  // left.
  Deadline const deadline(timeout);
  pollfd watched{descriptor(socket), POLLOUT, 0};
  for (;;) {
    int const ready = ::poll(&watched, 1, deadline.pollMs());
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the send or connect that follows reports the problem
  }
}

bool socketPeerClosed(SocketHandle socket) {
  pollfd watched{descriptor(socket), POLLIN, 0};
  // A zero time-out only checks the current state. With nothing readable, the peer counts as still
  // open.
  if (retryOnInterrupt([&] { return ::poll(&watched, 1, 0); }) <= 0) return false;
  if ((watched.revents & (POLLERR | POLLHUP)) != 0) return true;
  char byte;
  // MSG_PEEK leaves any byte in place. A return of 0 is an orderly close by the peer.
  ssize_t const got = ::recv(descriptor(socket), &byte, 1, MSG_DONTWAIT | MSG_PEEK);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

SysError socketSend(SocketHandle socket, char const* data, std::size_t size, std::size_t& sent) {
  sent = 0;
  // MSG_NOSIGNAL turns a closed peer into an EPIPE return, which equals SocketError::closed,
  // instead of a SIGPIPE.
  ssize_t const n = retryOnInterrupt([&] { return ::send(descriptor(socket), data, size, MSG_NOSIGNAL | MSG_DONTWAIT); });
  if (n < 0) return sysError(errno == EWOULDBLOCK ? SocketError::wouldBlock : errno);
  sent = static_cast<std::size_t>(n);
  return kNoError;
}

void socketClose(SocketHandle socket) {
  if (isOpenSocket(socket)) ScopedFd closed(descriptor(socket));
}

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The buffer is zeroed and one byte short is passed, so a truncated name still ends in a NUL.
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

}  // namespace qvo::platform

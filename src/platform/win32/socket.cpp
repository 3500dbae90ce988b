// Windows: network sockets that never block, with Windows Sockets 2 (started when the library is
// loaded); the name service through getaddrinfo. Windows has no local datagram sockets.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/socket.h"
#include "platform/win32/internal.h"

namespace qvo::platform {

// The codes the portable code compares against. A non-blocking connect in progress reports
// WSAEWOULDBLOCK here, so wouldBlock and inProgress share one value.
const int SocketError::wouldBlock = WSAEWOULDBLOCK;
const int SocketError::inProgress = WSAEWOULDBLOCK;
const int SocketError::hostNotFound = WSAHOST_NOT_FOUND;
const int SocketError::notSupported = WSAEAFNOSUPPORT;
const int SocketError::noSuchSocket = ERROR_FILE_NOT_FOUND;
const int SocketError::closed = WSAESHUTDOWN;

namespace {

// The handle's raw integer holds the SOCKET value.
SOCKET native(SocketHandle socket) { return static_cast<SOCKET>(socket.raw); }

sockaddr const* sockaddrOf(SocketAddress const& address) {
  return reinterpret_cast<sockaddr const*>(address.bytes);
}

// Windows Sockets keeps its own last error, read with WSAGetLastError rather than from errno.
SysError lastError() { return sysError(::WSAGetLastError()); }

// select() with one socket in `writable` and `failed`, at most `ms` milliseconds (negative: no limit).
int selectOne(SOCKET socket, fd_set* readable, fd_set* writable, fd_set* failed, long ms) {
  for (fd_set* set : {readable, writable, failed}) {
    if (set == nullptr) continue;
    FD_ZERO(set);
    FD_SET(socket, set);
  }
  timeval limit;
  // A negative `ms` passes a null limit, so select waits without end. For example, ms 2500 gives
  // tv_sec 2 and tv_usec 500000, and ms 0 polls.
  limit.tv_sec = ms < 0 ? 0 : ms / 1000;
  limit.tv_usec = ms < 0 ? 0 : (ms % 1000) * 1000;
  // The count argument is ignored by Windows Sockets.
  return ::select(0, readable, writable, failed, ms < 0 ? nullptr : &limit);
}

}  // namespace

// AI_NUMERICSERV makes the port plain decimal text: 8080 becomes "8080", and 8 bytes hold any
// unsigned short. The first result that fits address.bytes is taken, in the resolver's order. If
// none fits, the result is hostNotFound.
SysError socketResolve(char const* host, unsigned short port, SocketType type, SocketAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = type == SocketType::stream ? SOCK_STREAM : SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  char service[8];
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
  addrinfo* found = nullptr;
  int const result = ::getaddrinfo(host, service, &hints, &found);
  // WSANO_DATA and WSATRY_AGAIN become hostNotFound; other codes pass through.
  if (result != 0) return sysError(result == WSANO_DATA || result == WSATRY_AGAIN ? SocketError::hostNotFound : result);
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

// Windows has no local datagram sockets, so this always gives size 0 and notSupported.
SysError socketLocalAddress(char const*, SocketAddress& address) {
  address.size = 0;
  return sysError(SocketError::notSupported);
}

SysError socketOpen(SocketAddress const& address, SocketType type, SocketHandle& socket) {
  socket = kNoSocket;
  int const family = sockaddrOf(address)->sa_family;
  // The family comes from the resolved address: streams use TCP, datagrams UDP. On each early
  // return ScopedSocket closes the half-made socket and `socket` stays kNoSocket.
  ScopedSocket opened(::socket(family, type == SocketType::stream ? SOCK_STREAM : SOCK_DGRAM,
                               type == SocketType::stream ? IPPROTO_TCP : IPPROTO_UDP));
  if (opened.get() == INVALID_SOCKET) return lastError();
  u_long nonBlocking = 1;
  if (::ioctlsocket(opened.get(), FIONBIO, &nonBlocking) != 0) return lastError();
  // Started children must not hold the collector's connection open.
  (void)::SetHandleInformation(reinterpret_cast<HANDLE>(opened.get()), HANDLE_FLAG_INHERIT, 0);
  socket = SocketHandle{static_cast<std::intptr_t>(opened.release())};
  return kNoError;
}

SysError socketConnect(SocketHandle socket, SocketAddress const& address) {
  if (::connect(native(socket), sockaddrOf(address), static_cast<int>(address.size)) == 0) return kNoError;
  return lastError();  // WSAEWOULDBLOCK (SocketError::inProgress) while a stream connects
}

// The connect's outcome is the socket's pending SO_ERROR. If getsockopt itself fails, its own last
// error is returned instead.
SysError socketConnectResult(SocketHandle socket) {
  int error = 0;
  int size = sizeof error;
  if (::getsockopt(native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
    return lastError();
  return sysError(error);
}

bool socketWaitWritable(SocketHandle socket, Timeout timeout) {
  Deadline const deadline(timeout);
  fd_set writable, failed;
  // A connect that fails shows in the failed set, one that succeeds in the writable set.
  long const ms = deadline.isUnlimited() ? -1 : static_cast<long>(deadline.pollMs());
  // Any nonzero select result gives true, including its error value -1; socketConnectResult then
  // tells the outcome.
  return selectOne(native(socket), nullptr, &writable, &failed, ms) != 0;
}

bool socketPeerClosed(SocketHandle socket) {
  fd_set readable;
  // A zero-limit poll: a socket that is not readable shows no close. A readable one is peeked,
  // which leaves the byte for later reads. Zero bytes is an orderly close; an error other than
  // would-block counts as closed too.
  if (selectOne(native(socket), &readable, nullptr, nullptr, 0) <= 0) return false;
  char byte;
  int const got = ::recv(native(socket), &byte, 1, MSG_PEEK);
  return got == 0 || (got < 0 && ::WSAGetLastError() != WSAEWOULDBLOCK);
}

SysError socketSend(SocketHandle socket, char const* data, std::size_t size, std::size_t& sent) {
  sent = 0;
  // send takes an int length, so one call offers at most 2^30 bytes and `sent` may be less than
  // `size`.
  int const piece = size < 0x40000000u ? static_cast<int>(size) : 0x40000000;
  int const n = ::send(native(socket), data, piece, 0);
  if (n == SOCKET_ERROR) return lastError();
  sent = static_cast<std::size_t>(n);
  return kNoError;
}

void socketClose(SocketHandle socket) {
  // The temporary ScopedSocket closes the socket at the end of this statement.
  if (isOpenSocket(socket)) ScopedSocket closed(native(socket));
}

std::string hostName() {
  char name[256] = {};
  // gethostname gets one byte less than the zeroed buffer, so the name always ends in a
  // terminator.
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

}  // namespace qvo::platform

// The operating-system seam, network sockets: resolving a host, opening a datagram or stream socket
// that never blocks, connecting it (a stream's connect finishes in the background), waiting until it
// can send, sending, and the name of this machine. What is sent and how failures are reported live
// above the seam (the log's syslog copy). Defined in posix/socket.cpp and win32/socket.cpp; the
// Windows side uses Windows Sockets, which the library starts when it is loaded.
#ifndef QVOBASE_PLATFORM_SOCKET_H
#define QVOBASE_PLATFORM_SOCKET_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/handle.h"
#include "platform/time.h"

namespace qvo::platform {

// A socket: a Windows SOCKET, or a POSIX descriptor, as an integer. kNoSocket (all bits set) is none.
using SocketHandle = Handle<struct SocketKind, std::intptr_t>;
constexpr SocketHandle kNoSocket{-1};
inline bool isOpenSocket(SocketHandle socket) { return socket != kNoSocket; }

// How a socket carries its bytes.
enum class SocketType { datagram, stream };

// An address that the system's calls take, kept by value (an IPv4, IPv6 or local socket address).
struct SocketAddress {
  alignas(8) unsigned char bytes[128];
  unsigned int size = 0;  // 0: no address
};

// Native error codes that the socket primitives return besides other system errors, as the system
// numbers them (Windows Sockets codes on Windows, errno values on POSIX).
struct SocketError {
  static const int wouldBlock;    // nothing could be sent without waiting (10035 / EAGAIN)
  static const int inProgress;    // a stream's connect goes on in the background (10035 / EINPROGRESS)
  static const int hostNotFound;  // the host name has no address (11001 / ENXIO)
  static const int notSupported;  // no local sockets on this system (10047 / EAFNOSUPPORT)
  static const int noSuchSocket;  // no local socket of that path (2 / ENOENT)
  static const int closed;        // the connection was closed (10058 / EPIPE)
};

// The first address of `host` (a name, or a numeric IPv4 or IPv6 address) with `port`, for sockets of
// `type`. May wait for the system's name service. SocketError::hostNotFound when the name has none.
SysError socketResolve(char const* host, unsigned short port, SocketType type, SocketAddress& address);
// The address of the local (Unix-domain) socket `path`: EINVAL when the path is too long,
// SocketError::notSupported where the system has no local datagram sockets (Windows).
SysError socketLocalAddress(char const* path, SocketAddress& address);

// A new socket of `type` for addresses like `address`, that never blocks (sends and connects return
// at once) and that started children do not inherit. kNoSocket with the error on failure.
SysError socketOpen(SocketAddress const& address, SocketType type, SocketHandle& socket);
// Connects the socket to `address` (a datagram socket then sends there, and learns of a refusal).
// A stream socket may return SocketError::inProgress: wait with socketWaitWritable, then ask
// socketConnectResult.
SysError socketConnect(SocketHandle socket, SocketAddress const& address);
// The outcome of a connect that was in progress (0 once connected).
SysError socketConnectResult(SocketHandle socket);
// Waits until the socket can send (or its connect has ended, either way): true when it can, false
// when the time-out ran out.
bool socketWaitWritable(SocketHandle socket, Timeout timeout);
// True when a stream socket's peer has closed the connection or it failed (the collector never
// sends anything, so anything readable means the end). Does not wait.
bool socketPeerClosed(SocketHandle socket);
// Sends what the system takes at once: `sent` receives the count (a datagram is all or nothing).
// SocketError::wouldBlock when it takes nothing now. Never raises a signal for a closed peer.
SysError socketSend(SocketHandle socket, char const* data, std::size_t size, std::size_t& sent);
// Closes the socket (nothing for kNoSocket).
void socketClose(SocketHandle socket);

// This machine's host name; empty when the system does not give one.
std::string hostName();

}  // namespace qvo::platform

#endif  // QVOBASE_PLATFORM_SOCKET_H

#include "Platform/LinkSocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Loop/PlatformTime.h"

namespace {
bool MakeAddress(const std::string& Path, sockaddr_un& Address) {
  std::memset(&Address, 0, sizeof Address);
  Address.sun_family = AF_UNIX;
  if (Path.empty() || Path.size() >= sizeof Address.sun_path) return false;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  return true;
}

// Waiting between attempts: no server at all is retried soon, a busy one a little later.
constexpr double NoServerRetrySeconds = 0.01;
constexpr double BusyRetrySeconds = 0.25;
}  // namespace

std::unique_ptr<FLinkSocketServer> FLinkSocketServer::Create(const std::string& Path, double ReadTimeoutSeconds) {
  sockaddr_un Address{};
  if (!MakeAddress(Path, Address)) return nullptr;
  std::unique_ptr<FLinkSocketServer> Server(new FLinkSocketServer());
  Server->Path = Path;
  Server->ReadTimeoutMilliseconds = static_cast<int>(ReadTimeoutSeconds * 1000);
  Server->Listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  Server->StopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (Server->Listener < 0 || Server->StopEvent < 0) return nullptr;
  // Only one instance runs per session (the named mutex), so a socket file here is a stale one.
  unlink(Path.c_str());
  if (bind(Server->Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) return nullptr;
  if (listen(Server->Listener, 16) != 0) return nullptr;
  return Server;
}

FLinkSocketServer::~FLinkSocketServer() {
  if (Listener >= 0) {
    close(Listener);
    unlink(Path.c_str());
  }
  if (StopEvent >= 0) close(StopEvent);
}

void FLinkSocketServer::Stop() {
  const uint64_t One = 1;
  (void)!write(StopEvent, &One, sizeof One);
}

void FLinkSocketServer::Serve(const std::function<void(const std::string&)>& OnMessage) {
  for (;;) {
    pollfd Waits[2] = {{Listener, POLLIN, 0}, {StopEvent, POLLIN, 0}};
    const int Ready = poll(Waits, 2, -1);
    if (Ready < 0 && errno == EINTR) continue;
    if (Ready < 0 || (Waits[1].revents & POLLIN)) return;
    if (!(Waits[0].revents & POLLIN)) continue;
    const int Client = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (Client < 0) continue;
    HandleClient(Client, OnMessage);
    close(Client);
  }
}

void FLinkSocketServer::HandleClient(int Client, const std::function<void(const std::string&)>& OnMessage) const {
  ucred Peer{};
  socklen_t PeerSize = sizeof Peer;
  if (getsockopt(Client, SOL_SOCKET, SO_PEERCRED, &Peer, &PeerSize) != 0 || Peer.uid != getuid()) return;
  pollfd Wait{Client, POLLIN, 0};
  pollfd Waits[2] = {Wait, {StopEvent, POLLIN, 0}};
  int Ready;
  do {
    Ready = poll(Waits, 2, ReadTimeoutMilliseconds);
  } while (Ready < 0 && errno == EINTR);
  if (Ready <= 0 || (Waits[1].revents & POLLIN) || !(Waits[0].revents & (POLLIN | POLLHUP))) return;
  // One byte more than a message may hold: a message that fills it was too long (MSG_TRUNC also
  // reports the real length).
  std::vector<char> Buffer(MaxMessageBytes + 1);
  ssize_t Length;
  do {
    Length = recv(Client, Buffer.data(), Buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
  } while (Length < 0 && errno == EINTR);
  if (Length < 0 || static_cast<std::size_t>(Length) > MaxMessageBytes) return;
  OnMessage(std::string(Buffer.data(), static_cast<std::size_t>(Length)));
}

bool SendLinkSocketMessage(const std::string& Path, const std::string& Message, int Attempts) {
  sockaddr_un Address{};
  if (!MakeAddress(Path, Address)) return false;
  const std::string Bytes = Message.substr(0, FLinkSocketServer::MaxMessageBytes);
  for (int Attempt = 1; Attempt <= Attempts; ++Attempt) {
    const int Socket = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Socket < 0) return false;
    if (connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0) {
      const ssize_t Sent = send(Socket, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
      close(Socket);
      return Sent == static_cast<ssize_t>(Bytes.size());
    }
    const int Error = errno;
    close(Socket);
    if (Error == ENOENT || Error == ECONNREFUSED) {
      FPlatformTime::Sleep(NoServerRetrySeconds);
    } else if (Error == EAGAIN || Error == EWOULDBLOCK) {
      FPlatformTime::Sleep(BusyRetrySeconds);
    } else {
      return false;
    }
  }
  return false;
}

#include "Platform/LinkSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Loop/PlatformTime.h"

namespace {
// The socket address of Path. A path longer than an address holds is reached through a descriptor
// of its folder ("/proc/self/fd/N/name", which the kernel resolves to the same file); the
// descriptor stays open while the address is in use.
class FSocketAddress {
 public:
  explicit FSocketAddress(const std::string& Path) {
    Address.sun_family = AF_UNIX;
    if (Path.empty()) return;
    if (Path.size() < sizeof Address.sun_path) {
      std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
      bValid = true;
      return;
    }
    const auto Slash = Path.find_last_of('/');
    if (Slash == std::string::npos) return;
    Folder = open(Slash == 0 ? "/" : Path.substr(0, Slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (Folder < 0) return;
    const std::string Short = "/proc/self/fd/" + std::to_string(Folder) + "/" + Path.substr(Slash + 1);
    if (Short.size() >= sizeof Address.sun_path) return;
    std::memcpy(Address.sun_path, Short.c_str(), Short.size() + 1);
    bValid = true;
  }
  ~FSocketAddress() {
    if (Folder >= 0) close(Folder);
  }
  FSocketAddress(const FSocketAddress&) = delete;
  FSocketAddress& operator=(const FSocketAddress&) = delete;

  bool IsValid() const { return bValid; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&Address); }
  static constexpr socklen_t Size = sizeof(sockaddr_un);

 private:
  sockaddr_un Address{};
  int Folder = -1;
  bool bValid = false;
};

// A socket file that nothing listens on (a crashed run's): safe to replace.
bool IsStaleSocket(const std::string& Path) {
  struct stat Info {};
  if (lstat(Path.c_str(), &Info) != 0 || !S_ISSOCK(Info.st_mode)) return false;
  FSocketAddress Address(Path);
  const int Probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Probe < 0 || !Address.IsValid()) {
    if (Probe >= 0) close(Probe);
    return false;
  }
  const bool bStale = connect(Probe, Address.Get(), FSocketAddress::Size) != 0 && errno == ECONNREFUSED;
  close(Probe);
  return bStale;
}

// Waiting between attempts: no server at all is retried soon, a busy one a little later.
constexpr double NoServerRetrySeconds = 0.01;
constexpr double BusyRetrySeconds = 0.25;
}  // namespace

bool FLinkSocketServer::NeedsShortAddress(const std::string& Path) { return Path.size() >= sizeof(sockaddr_un::sun_path); }

std::unique_ptr<FLinkSocketServer> FLinkSocketServer::Create(const std::string& Path, double ReadTimeoutSeconds) {
  FSocketAddress Address(Path);
  if (!Address.IsValid()) return nullptr;
  std::unique_ptr<FLinkSocketServer> Server(new FLinkSocketServer());
  Server->Path = Path;
  Server->ReadTimeoutMilliseconds = static_cast<int>(ReadTimeoutSeconds * 1000);
  Server->Listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  Server->StopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (Server->Listener < 0 || Server->StopEvent < 0) return nullptr;
  // Only one instance runs per session (the named mutex), so a socket file nothing listens on is
  // a crashed run's and is replaced; anything else at the path is left alone.
  if (IsStaleSocket(Path)) unlink(Path.c_str());
  if (bind(Server->Listener, Address.Get(), FSocketAddress::Size) != 0) {
    close(Server->Listener);
    Server->Listener = -1;
    return nullptr;
  }
  struct stat Info {};
  if (lstat(Path.c_str(), &Info) == 0) {
    Server->Device = Info.st_dev;
    Server->Inode = Info.st_ino;
  }
  if (listen(Server->Listener, 16) != 0) return nullptr;
  return Server;
}

FLinkSocketServer::~FLinkSocketServer() {
  if (Listener >= 0) {
    close(Listener);
    // Only the socket this server made: another program's file at the path stays.
    struct stat Info {};
    if (lstat(Path.c_str(), &Info) == 0 && S_ISSOCK(Info.st_mode) && Info.st_dev == Device && Info.st_ino == Inode)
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
  const FSocketAddress Address(Path);
  if (!Address.IsValid()) return false;
  const std::string Bytes = Message.substr(0, FLinkSocketServer::MaxMessageBytes);
  for (int Attempt = 1; Attempt <= Attempts; ++Attempt) {
    const int Socket = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Socket < 0) return false;
    if (connect(Socket, Address.Get(), FSocketAddress::Size) == 0) {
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

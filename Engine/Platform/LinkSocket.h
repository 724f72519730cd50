#pragma once
// A local message socket between two processes of the same user: a SOCK_SEQPACKET Unix socket at
// a path in the runtime folder. Messages keep their boundaries; one message per connection.
// The server takes only peers of its own user (SO_PEERCRED), gives each connection a read
// time-out so a silent client cannot hold up the next, and drops a message longer than
// MaxMessageBytes whole. Safe for untrusted peers of the same user: they can only hand over
// bytes, which the caller treats as text to check.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

class FLinkSocketServer {
 public:
  static constexpr std::size_t MaxMessageBytes = 8192;

  // Binds and listens at Path (a socket file nothing listens on, a crashed run's, is replaced;
  // anything else there is left alone). A path too long for a socket address is reached through
  // a short one that names the same file. Null when the socket cannot be made.
  static std::unique_ptr<FLinkSocketServer> Create(const std::string& Path, double ReadTimeoutSeconds = 1.0);
  // Whether Path is too long for a socket address (and is reached through a short one).
  [[nodiscard]] static bool NeedsShortAddress(const std::string& Path);
  // Removes the socket file only when it is still the one this server made.
  ~FLinkSocketServer();
  FLinkSocketServer(const FLinkSocketServer&) = delete;
  FLinkSocketServer& operator=(const FLinkSocketServer&) = delete;

  // Serves on the calling thread until Stop: each message that arrives whole (possibly empty) goes
  // to OnMessage on this thread. A peer that connects and closes without writing counts as an
  // empty message (the two look the same on this kind of socket).
  void Serve(const std::function<void(const std::string&)>& OnMessage);
  // Makes Serve return soon. Safe from any thread.
  void Stop();

 private:
  FLinkSocketServer() = default;
  void HandleClient(int Client, const std::function<void(const std::string&)>& OnMessage) const;
  std::string Path;
  int Listener = -1;
  int StopEvent = -1;
  int ReadTimeoutMilliseconds = 1000;
  dev_t Device = 0;  // the socket file this server made
  ino_t Inode = 0;
};

// Sends Message (its first MaxMessageBytes bytes) as one message to the server at Path. Retries
// while there is no server or it is busy, at most Attempts times in all. Answers whether the
// message was written.
[[nodiscard]] bool SendLinkSocketMessage(const std::string& Path, const std::string& Message, int Attempts = 20);

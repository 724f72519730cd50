/*
 * Follows a link from its text to the queue that the game thread empties. The first tests cover
 * the parsers and the search for links in arguments; then come the queue under two writers, the
 * local socket that carries messages between processes, and the link server that joins socket and
 * queue. The queue and the raise request are shared by the whole process, so tests that use them
 * empty them first. Servers run on their own threads, so results are awaited with a time limit,
 * and a server is stopped before the final state is checked.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "../Support/PumpUntil.h"
#include "../Support/TestHome.h"
#include "Loop/PlatformTime.h"
#include "Paths/Paths.h"
#include "Platform/LinkSocket.h"
#include "Shell/LumivaleLinks.h"

namespace {

TEST(LinkParsersTest, OpenLinks) {
  struct FCase { const char* Link; bool bOk; const char* Server; const char* Token; };
  // Scheme, action and keys ignore case, and the last of a repeated key wins. The server is
  // decoded before its trailing slashes are cut, so "///" ends up empty and is refused. A "+"
  // stays a plus.
  const FCase Cases[] = {
      {"korvix-lumivale://open?s=https://a.example&t=abc", true, "https://a.example", "abc"},
      {"KORVIX-LUMIVALE://OPEN?S=https://a.example&T=abc", true, "https://a.example", "abc"},
      {"korvix-lumivale://open/?s=x&t=y", true, "x", "y"},
      {"korvix-lumivale://open?s=https%3A%2F%2Fa.example%2F%2F&t=y", true, "https://a.example", "y"},
      {"korvix-lumivale://open?s=x//&t=a+b", true, "x", "a+b"},
      {"korvix-lumivale://open?&&s=x&junk&t=1&t=2", true, "x", "2"},
      // As browsers hand the scheme over: the share page's address encoded, a slash after
      // "open", a trailing "/" on the server, tracking parameters behind.
      {"korvix-lumivale://open/?s=https%3A%2F%2Fplatform.korvix.example%2F&t=Qm9vay.v3", true,
       "https://platform.korvix.example", "Qm9vay.v3"},
      {"korvix-lumivale://open?s=https://platform.korvix.example/&t=Qm9vay.v3&utm_source=mail", true,
       "https://platform.korvix.example", "Qm9vay.v3"},
      {"korvix-lumivale://open?s=http%3A%2F%2F127.0.0.1%3A8787&t=share-101", true, "http://127.0.0.1:8787", "share-101"},
      {"korvix-lumivale://open?s=x", false, "", ""},
      {"korvix-lumivale://open?t=y", false, "", ""},
      {"korvix-lumivale://open?s=///&t=y", false, "", ""},
      {"korvix-lumivale://opened?s=x&t=y", false, "", ""},
      {"https://open?s=x&t=y", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& Case : Cases) {
    // Filled with a marker text so that a failed parse can be seen to leave both fields alone.
    FOpenLink Link{"unchanged", "unchanged"};
    EXPECT_EQ(ParseOpenLink(Case.Link, Link), Case.bOk) << Case.Link;
    EXPECT_EQ(Link.Server, Case.bOk ? Case.Server : "unchanged") << Case.Link;
    EXPECT_EQ(Link.Token, Case.bOk ? Case.Token : "unchanged") << Case.Link;
  }
}

TEST(LinkParsersTest, SignedInReplies) {
  struct FCase { const char* Link; bool bOk; const char* Code; const char* State; const char* Error; };
  // A reply needs a state together with either a code or an error; one of them alone is refused.
  const FCase Cases[] = {
      {"korvix-lumivale://signed-in?code=c&state=s&iss=i", true, "c", "s", ""},
      {"korvix-lumivale://signed-in?state=s&error=access_denied", true, "", "s", "access_denied"},
      {"korvix-lumivale://Signed-In/?STATE=s&Code=c", true, "c", "s", ""},
      {"korvix-lumivale://signed-in?code=c", false, "", "", ""},
      {"korvix-lumivale://signed-in?state=s", false, "", "", ""},
      {"korvix-lumivale://signed-in", false, "", "", ""},
  };
  for (const auto& Case : Cases) {
    // The dashes also show that a successful parse resets fields the link lacks: Error must become
    // empty, not stay "-".
    FSignedInReply Reply{"-", "-", "-", "-"};
    EXPECT_EQ(ParseSignedInLink(Case.Link, Reply), Case.bOk) << Case.Link;
    if (Case.bOk) {
      EXPECT_EQ(Reply.Code, Case.Code);
      EXPECT_EQ(Reply.State, Case.State);
      EXPECT_EQ(Reply.Error, Case.Error);
    } else {
      EXPECT_EQ(Reply.Code, "-");
    }
  }
}

TEST(LinkParsersTest, ValuesAreDecodedByteWise) {
  struct FCase { const char* Raw; const char* Decoded; };
  // "%u" escapes hold UTF-16 units, and a surrogate pair becomes one character: D83D and DE00 give
  // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. Escapes that are not
  // hexadecimal stay as they are, while bytes that are no UTF-8 become the replacement character
  // U+FFFD.
  const FCase Cases[] = {
      {"%2F", "/"},
      {"a+b", "a+b"},
      {"%C3%A9", "\xc3\xa9"},
      {"%u00E9", "\xc3\xa9"},
      {"%uD83D%uDE00", "\xf0\x9f\x98\x80"},
      {"50%", "50"},            // a "%" at the end is dropped
      {"5%4", "54"},            // so is one with a single character after it
      {"%zz", "%zz"},
      {"ab%00cd", "ab"},        // the text ends at a zero byte
      {"%FF", "\xef\xbf\xbd"},  // a lone byte that is no UTF-8
  };
  for (const auto& Case : Cases) EXPECT_EQ(DecodeLinkValue(Case.Raw), Case.Decoded) << Case.Raw;
}

TEST(LinkFindersTest, ArgumentListAndEngineCommandLine) {
  struct FCase { std::vector<std::string> Arguments; const char* Link; };
  // Here each string is one argument. Blanks and quotes around it are stripped and case is
  // ignored, but exactly one leading "-" is needed.
  const FCase Cases[] = {
      {{"/usr/bin/Lumivale", "-link=korvix-lumivale://open?s=x&t=y"}, "korvix-lumivale://open?s=x&t=y"},
      {{"app", " \"-LINK=\"a\"\" "}, "a"},
      {{"app", "-korvixurl=b", "-link=c"}, "b"},  // the first argument that carries either key
      {{"app", "--link=x", "link=y"}, ""},
      {{"app"}, ""},
  };
  for (const auto& Case : Cases) EXPECT_EQ(FindLinkInArgumentList(Case.Arguments), Case.Link);

  struct FOptionsCase { const char* CommandLine; std::vector<std::string> Links; };
  // Here the whole command line is one string and each key can give a link, so the result is a
  // list. Its order follows the key, not the position, unlike the search above.
  const FOptionsCase Options[] = {
      {"-korvixurl=k -link=l", {"l", "k"}},  // "link=" first
      {"-link=\"a b\" -x", {"a b"}},
      {"-foo=\"-link=q\" -link=r", {"r"}},   // inside quotes does not count
      {"-mylink=z", {}},                     // must not follow a letter
      {"-link=a,b", {"a,b"}},
      {"-link=", {}},
  };
  for (const auto& Case : Options) EXPECT_EQ(FindLinkOptions(Case.CommandLine), Case.Links) << Case.CommandLine;
}

TEST(PendingLinksTest, QueueFilledFromTwoThreadsKeepsEveryLinkInEachThreadsOrder) {
  // Throws away links that earlier tests left in the queue.
  TakePendingLinks();
  constexpr int PerThread = 2000;
  std::atomic<bool> bDone{false};
  std::vector<std::string> Taken;
  std::thread A([] { for (int I = 0; I < PerThread; ++I) PushPendingLink("a" + std::to_string(I)); });
  std::thread B([] { for (int I = 0; I < PerThread; ++I) PushPendingLink("b" + std::to_string(I)); });
  // The game thread takes the queue while both fill it.
  std::thread Joiner([&] { A.join(); B.join(); bDone = true; });
  while (!bDone) for (auto& L : TakePendingLinks()) Taken.push_back(std::move(L));
  // Joined only after the loop. The extra thread waits for both writers so that this one is free
  // to keep taking.
  Joiner.join();
  // Links pushed after the loop's last take, but before bDone was seen, are still in the queue.
  for (auto& L : TakePendingLinks()) Taken.push_back(std::move(L));
  ASSERT_EQ(Taken.size(), 2u * PerThread);
  int NextA = 0, NextB = 0;
  for (const auto& L : Taken) {
    // The two threads may mix in any way, so each has its own counter. A lost, doubled or swapped
    // link breaks the count at once.
    if (L[0] == 'a') EXPECT_EQ(L, "a" + std::to_string(NextA++));
    else EXPECT_EQ(L, "b" + std::to_string(NextB++));
  }
  EXPECT_TRUE(TakePendingLinks().empty());
}

// A server on its own thread that hands each message to the test.
class FServedSocket {
 public:
  // Create may return null, for example when the path is in use. Then no thread starts, and tests
  // check Server before going on.
  explicit FServedSocket(const std::string& InPath, double TimeoutSeconds = 1.0) : Path(InPath) {
    Server = FLinkSocketServer::Create(Path, TimeoutSeconds);
    if (Server) Thread = std::thread([this] {
      // Serve keeps this thread until Stop is called. The handler runs here too, hence the lock
      // around Messages, which the test thread reads.
      Server->Serve([this](const std::string& M) {
        std::lock_guard Guard(Lock);
        Messages.push_back(M);
        Arrived.notify_all();
      });
    });
  }
  ~FServedSocket() {
    // Stop must come before join, or join would wait for a Serve that does not return. Joining in
    // the destructor's body also keeps the handler from using the lock and the list after they are
    // destroyed.
    if (Server) Server->Stop();
    if (Thread.joinable()) Thread.join();
  }
  // The next message, or nothing within a few seconds.
  std::optional<std::string> Next() {
    std::unique_lock Guard(Lock);
    // The condition is tested before waiting, so a message that came earlier is returned at once
    // and a false wake-up does no harm.
    if (!Arrived.wait_for(Guard, std::chrono::seconds(10), [&] { return Taken < Messages.size(); })) return std::nullopt;
    return Messages[Taken++];
  }
  std::size_t Count() {
    std::lock_guard Guard(Lock);
    return Messages.size();
  }
  std::string Path;
  std::unique_ptr<FLinkSocketServer> Server;

 private:
  std::thread Thread;
  std::mutex Lock;
  std::condition_variable Arrived;
  std::vector<std::string> Messages;
  // Index of the next message to hand out. Messages are not erased, so Count still includes those
  // already taken.
  std::size_t Taken = 0;
};

// Sends raw bytes without the client's cut at the limit.
bool SendRaw(const std::string& Path, const std::string& Bytes) {
  // This socket type keeps each send as one message with its boundary, where a stream could join
  // or split them.
  const int Socket = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  // The path and its closing zero must fit into sun_path, which holds 108 bytes on Linux.
  std::strcpy(Address.sun_path, Path.c_str());
  // MSG_NOSIGNAL makes a closed peer an ordinary error; otherwise SIGPIPE could end the test
  // program.
  const bool bOk = connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
                   send(Socket, Bytes.data(), Bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Bytes.size());
  close(Socket);
  return bOk;
}

TEST(LinkSocketTest, MessagesKeepTheirBoundariesUpToTheLimitAndLongerOnesAreDropped) {
  FTestHome Home;
  FServedSocket Served(Home.Path() + "/runtime/test.sock");
  ASSERT_TRUE(Served.Server);
  const std::string Exact(FLinkSocketServer::MaxMessageBytes, 'x');
  ASSERT_TRUE(SendLinkSocketMessage(Served.Path, "korvix-lumivale://open?s=x&t=y"));
  ASSERT_TRUE(SendLinkSocketMessage(Served.Path, ""));
  ASSERT_TRUE(SendLinkSocketMessage(Served.Path, Exact));
  ASSERT_TRUE(SendRaw(Served.Path, Exact + "y"));         // 8,193 bytes: dropped whole
  ASSERT_TRUE(SendLinkSocketMessage(Served.Path, Exact + "tail"));  // the client cuts to 8,192
  ASSERT_TRUE(SendLinkSocketMessage(Served.Path, "last"));
  EXPECT_EQ(Served.Next(), "korvix-lumivale://open?s=x&t=y");
  EXPECT_EQ(Served.Next(), "");
  EXPECT_EQ(Served.Next(), Exact);
  // This is the cut message, not the oversized one: that one was sent before it and left no entry.
  EXPECT_EQ(Served.Next(), Exact);
  EXPECT_EQ(Served.Next(), "last");
}

TEST(LinkSocketTest, NoServerFailsAfterItsAttemptsAndASilentClientDoesNotBlockTheNext) {
  FTestHome Home;
  const double Before = FPlatformTime::Seconds();
  EXPECT_FALSE(SendLinkSocketMessage(Home.Path() + "/runtime/none.sock", "x"));
  EXPECT_LT(FPlatformTime::Seconds() - Before, 5.0);  // twenty quick tries, not twenty waits of 250 ms

  // The short timeout limits how long the server waits for a client that connects and says
  // nothing.
  FServedSocket Served(Home.Path() + "/runtime/test.sock", 0.2);
  ASSERT_TRUE(Served.Server);
  const int Silent = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::strcpy(Address.sun_path, Served.Path.c_str());
  // Connected but silent, and first in line, so the server has to give up on it before it can read
  // the next client.
  ASSERT_EQ(connect(Silent, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
  ASSERT_TRUE(SendLinkSocketMessage(Served.Path, "after the silent one"));
  EXPECT_EQ(Served.Next(), "after the silent one");
  close(Silent);
  // The silent connection must not count as a message, not even as an empty one.
  EXPECT_EQ(Served.Count(), 1u);
}

// The links the server thread queues, once at least one has arrived (or after ten seconds).
std::vector<std::string> WaitForPendingLinks() {
  // Gathered across the polls, because each take empties the queue.
  std::vector<std::string> Links;
  (void)WaitUntil([&] {
    for (auto& L : TakePendingLinks()) Links.push_back(L);
    return !Links.empty();
  });
  return Links;
}

TEST(LinkServerTest, SecondStartsLinkReachesTheQueueAndAsksForTheWindow) {
  FTestHome Home;
  // The queue and the raise request may still hold something from earlier tests.
  TakePendingLinks();
  TakeRaiseRequest();
  StartLinkServer("");
  StartLinkServer("");  // once per process
  ASSERT_TRUE(IsLinkServerRunning());
  ASSERT_TRUE(SendLinkToRunningInstance("korvix-lumivale://open?s=x&t=y", ""));
  // An empty message queues nothing and only asks for the window.
  ASSERT_TRUE(SendLinkToRunningInstance("", ""));
  // Wait for the server thread: both messages raise, only the first queues.
  std::vector<std::string> Links = WaitForPendingLinks();
  // The wait above ends with the first link, when the second message may still be on its way. Only
  // after the join are the checks below free of a race.
  StopLinkServer();  // joins: every message handled
  for (auto& L : TakePendingLinks()) Links.push_back(L);
  EXPECT_EQ(Links, std::vector<std::string>{"korvix-lumivale://open?s=x&t=y"});
  EXPECT_TRUE(TakeRaiseRequest());
  // Two messages asked for the window, but the request is a flag: the first take clears it.
  EXPECT_FALSE(TakeRaiseRequest());
}

// A socket bound at Path by "another program" (this test), listening or left stale.
int BindForeign(const std::string& Path, bool bListen) {
  const int Socket = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::strcpy(Address.sun_path, Path.c_str());
  // Binding creates the socket file. It stays on disk when the socket is closed, which is how a
  // stale one is made.
  if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) return -1;
  // Without listen a connection is refused, just as with a file left by a dead process.
  if (bListen) listen(Socket, 4);
  return Socket;
}

TEST(LinkSocketTest, TheServerRemovesOnlyTheSocketItMadeAndReplacesOnlyAStaleOne) {
  FTestHome Home;
  const std::string Path = Home.Path() + "/runtime/test.sock";
  // A socket a crashed run left (nothing listens): replaced.
  close(BindForeign(Path, false));
  {
    FServedSocket Served(Path);
    ASSERT_TRUE(Served.Server);
    ASSERT_TRUE(SendLinkSocketMessage(Path, "one"));
    EXPECT_EQ(Served.Next(), "one");
  }
  EXPECT_FALSE(std::filesystem::exists(Path));  // its own, removed at its end

  // A live socket of another program: neither replaced nor removed.
  const int Live = BindForeign(Path, true);
  ASSERT_GE(Live, 0);
  // Something answers on the path, so Create gives up and returns null instead of taking it over.
  EXPECT_EQ(FLinkSocketServer::Create(Path), nullptr);
  EXPECT_TRUE(std::filesystem::exists(Path));
  close(Live);
  // Closing leaves the file behind, and the next part needs a free path.
  unlink(Path.c_str());

  // Its file replaced by another program's while it served: that one stays.
  auto Server = FLinkSocketServer::Create(Path);
  ASSERT_TRUE(Server);
  // The server keeps its open socket, but its name is gone, so another socket can be bound at the
  // same path.
  unlink(Path.c_str());
  const int Other = BindForeign(Path, true);
  ASSERT_GE(Other, 0);
  // Ending the server must notice that the file there is no longer the one it made. Serve was not
  // started, so there is no thread to stop first.
  Server.reset();
  EXPECT_TRUE(std::filesystem::exists(Path));
  close(Other);
}

TEST(LinkServerTest, LinksArriveThroughARuntimeFolderTooLongForASocketAddress) {
  FTestHome Home;
  std::string Deep = Home.Path() + "/runtime";
  while (Deep.size() < 200) Deep += "/a-folder-with-a-long-name";
  std::filesystem::create_directories(Deep);
  // The runtime folder is made private to its owner, since a folder open to others may be refused,
  // as the last test shows.
  chmod(Deep.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", Deep.c_str(), 1);
  // Makes sure the path is really too long; otherwise the test would pass without using the short
  // address.
  ASSERT_TRUE(FLinkSocketServer::NeedsShortAddress(LinkSocketPath("")));
  TakePendingLinks();
  StartLinkServer("");
  ASSERT_TRUE(IsLinkServerRunning());
  ASSERT_TRUE(SendLinkToRunningInstance("korvix-lumivale://open?s=long&t=y", ""));
  const auto Links = WaitForPendingLinks();
  StopLinkServer();
  EXPECT_EQ(Links, std::vector<std::string>{"korvix-lumivale://open?s=long&t=y"});
  // The socket file must also be removed from its real, long path.
  EXPECT_FALSE(std::filesystem::exists(LinkSocketPath("")));
}

TEST(LinkServerTest, ASharedRuntimeFolderThatIsNotOursGivesWayToAPrivateOne) {
  FTestHome Home;
  // Without this variable the runtime folder falls back to one in the temporary folder, named
  // after the user's id, which others could have made first.
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", Home.Path().c_str(), 1);
  const std::string Shared = Home.Path() + "/lumivale-" + std::to_string(getuid());
  struct FCase { const char* What; mode_t Mode; bool bOtherOwner; };
  const FCase Cases[] = {{"open to others", 0777, false}, {"another user's", 0700, true}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    std::filesystem::create_directories(Shared);
    // Set explicitly because create_directories is subject to the umask: with 022, a folder asked
    // for as 0777 would become 0755.
    chmod(Shared.c_str(), Case.Mode);
    // If the owner cannot be changed, the folder is still ours and the case would test nothing, so
    // it is removed and skipped.
    if (Case.bOtherOwner && chown(Shared.c_str(), 65534, 65534) != 0) {
      std::filesystem::remove_all(Shared);
      continue;  // only a privileged test can give a folder away
    }
    EXPECT_EQ(FPaths::RefusedRuntimeDir(), Shared);
    const std::string Own = FPaths::RuntimeDir();
    EXPECT_EQ(Own, Home.Path() + "/cache/lumivale/runtime");
    struct stat Info {};
    // lstat looks at the entry itself, so a symbolic link in this place would not pass with the
    // mode of its target.
    ASSERT_EQ(lstat(Own.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0700u);
    TakePendingLinks();
    StartLinkServer("");
    ASSERT_TRUE(IsLinkServerRunning());
    EXPECT_TRUE(SendLinkToRunningInstance("korvix-lumivale://open?s=own&t=y", ""));
    EXPECT_EQ(WaitForPendingLinks(), std::vector<std::string>{"korvix-lumivale://open?s=own&t=y"});
    StopLinkServer();
    // The next case needs a new folder with its own mode and owner.
    std::filesystem::remove_all(Shared);
  }
  // Later tests in this process must not get a temporary folder inside this test's home.
  unsetenv("TMPDIR");
}

}  // namespace

/*
 * Carries links from a later start of the program to the running one and takes them apart. The
 * sender finds its link among the arguments and writes it to a socket; the server thread there
 * cleans each message, queues any link and sets the raise request, and the game thread collects
 * both. The parsers then split a link's query, decode its values and check that the required
 * fields are present. The queue and the server state each have their own lock, and StopLinkServer
 * must join the thread before the server object is destroyed.
 */
#include "Shell/LumivaleLinks.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "Loop/GameThreadTasks.h"
#include "Loop/RunnableThread.h"
#include "Paths/Paths.h"
#include "Platform/CommandLine.h"
#include "Platform/LinkSocket.h"
#include "Platform/NamedMutex.h"
#include "Platform/SessionId.h"
#include "Shell/LumivaleJournal.h"
#include "Core/Utf8.h"

namespace {
struct FPendingLinks {
  std::mutex Lock;
  std::vector<std::string> Links;
};
// The function-local static is built on first use, and the language makes that safe when two
// threads arrive together.
FPendingLinks& Pending() {
  static FPendingLinks Instance;
  return Instance;
}
// Kept apart from the queue because an empty message asks for the window without bringing a link.
// Several requests before the next take count as one.
std::atomic<bool> RaiseRequested{false};

// The thread works through a plain pointer to Server, so Server must outlive it; members are
// destroyed in reverse order, Thread first.
struct FLinkServerState {
  std::mutex Lock;
  bool bStarted = false;
  std::unique_ptr<FLinkSocketServer> Server;
  std::unique_ptr<FRunnableThread> Thread;
};
FLinkServerState& ServerState() {
  static FLinkServerState Instance;
  return Instance;
}

// Quotes and blanks around an argument or value, as a shell or a browser may leave them.
std::string StripQuotes(const std::string& Text) {
  // Takes at most one quote from each end, whether or not they pair up, then trims what lay inside
  // them. A lone quote becomes empty text.
  std::string Result = TrimBlanks(Text);
  if (!Result.empty() && Result.front() == '"') Result.erase(0, 1);
  if (!Result.empty() && Result.back() == '"') Result.pop_back();
  return TrimBlanks(Result);
}

int HexValue(char C) { return HexDigitValue(C); }

// On false, Out may hold the digits read so far, so use it only after true. "4e" gives 4 * 16 + 14
// = 78.
bool ReadHex(const std::string& Text, std::size_t At, int Digits, uint32_t& Out) {
  if (At + static_cast<std::size_t>(Digits) > Text.size()) return false;
  Out = 0;
  for (int I = 0; I < Digits; ++I) {
    const int V = HexValue(Text[At + static_cast<std::size_t>(I)]);
    if (V < 0) return false;
    Out = Out * 16 + static_cast<uint32_t>(V);
  }
  return true;
}

const char* const LinkKeys[] = {"link=", "korvixurl="};
}  // namespace

std::string LinkSocketName(uint32_t SessionId, const std::string& Suffix) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "KORVIX.Lumivale.%u", SessionId);
  return Suffix.empty() ? std::string(Buffer) : std::string(Buffer) + "." + Suffix;
}

// Server and sender both derive the path here, so they meet only when they use the same suffix;
// EnsureSingleInstance sends with an empty one.
std::string LinkSocketPath(const std::string& Suffix) {
  return FNamedMutex::PathFor(LinkSocketName(GetCurrentSessionId(), Suffix), ".sock");
}

void PushPendingLink(const std::string& Link) {
  auto& P = Pending();
  std::lock_guard Guard(P.Lock);
  P.Links.push_back(Link);
}

std::vector<std::string> TakePendingLinks() {
  auto& P = Pending();
  std::vector<std::string> Taken;
  std::lock_guard Guard(P.Lock);
  // The swap empties the queue under the lock, so a link pushed meanwhile lands in this batch or
  // the next, never in both.
  Taken.swap(P.Links);
  return Taken;
}

// Reading and clearing are one atomic step, so a request arriving just then is not lost.
bool TakeRaiseRequest() { return RaiseRequested.exchange(false); }

void StartLinkServer(const std::string& Suffix) {
  auto& S = ServerState();
  std::lock_guard Guard(S.Lock);
  if (S.bStarted) return;
  // Set before the socket is tried: after a failure, further calls do nothing until StopLinkServer
  // clears it.
  S.bStarted = true;
  const std::string Path = LinkSocketPath(Suffix);
  S.Server = FLinkSocketServer::Create(Path);
  // What became of the socket goes to the journal, which starts after this: posted for the loop.
  std::vector<std::string> Notes;
  if (const std::string Refused = FPaths::RefusedRuntimeDir(); !Refused.empty())
    Notes.push_back("The runtime folder " + Refused + " is not this user's own; locks and links use " + FPaths::RuntimeDir());
  if (S.Server && FLinkSocketServer::NeedsShortAddress(Path))
    Notes.push_back("The link socket's path is too long for a socket address; it is reached through a short one");
  if (!S.Server) Notes.push_back("No link socket could be made at " + Path + "; links from later starts are lost");
  if (!Notes.empty()) FGameThreadTasks::Post([Notes] {
      for (const auto& Note : Notes) JournalWrite(Note);
    });
  if (!S.Server) return;
  FLinkSocketServer* Server = S.Server.get();
  S.Thread = FRunnableThread::Create("LumivaleLinks", [Server] {
    Server->Serve([](const std::string& Bytes) {
      const std::string Link = MakeValidUtf8(std::string_view(Bytes.c_str()));  // ends at a zero byte
      // Queued before the flag is set, so a reader that sees the request and then takes the links
      // finds this one.
      if (!Link.empty()) PushPendingLink(Link);
      RaiseRequested.store(true);
    });
  }, EThreadPriority::BelowNormal);
}

void StopLinkServer() {
  auto& S = ServerState();
  std::lock_guard Guard(S.Lock);
  // The order matters: ask the server to stop, wait for the thread, and only then destroy what it
  // uses. Holding the lock while waiting does not block the message handler, which takes only the
  // queue's lock.
  if (S.Server) S.Server->Stop();
  if (S.Thread) S.Thread->WaitForCompletion();
  S.Thread.reset();
  S.Server.reset();
  S.bStarted = false;
}

bool IsLinkServerRunning() {
  auto& S = ServerState();
  std::lock_guard Guard(S.Lock);
  // False after a start whose socket could not be made, although bStarted is then true.
  return S.Thread != nullptr;
}

bool SendLinkToRunningInstance(const std::string& Link, const std::string& Suffix) {
  return SendLinkSocketMessage(LinkSocketPath(Suffix), Link);
}

std::string FindLinkInArgumentList(const std::vector<std::string>& Arguments) {
  for (const auto& Raw : Arguments) {
    const std::string Argument = StripQuotes(Raw);
    for (const char* Key : LinkKeys) {
      const std::string Option = std::string("-") + Key;
      // The first matching argument decides even when its value is empty: "-link=" followed by
      // "-korvixurl=x" gives an empty link. FindLinkOptions skips empty values instead.
      if (StartsWithIgnoreCaseAscii(Argument, Option)) return StripQuotes(Argument.substr(Option.size()));
    }
  }
  return {};
}

std::string FindLinkInArguments() { return FindLinkInArgumentList(FCommandLine::GetArguments()); }

std::vector<std::string> FindLinkOptions(const std::string& CommandLine) {
  std::vector<std::string> Links;
  for (const char* Key : LinkKeys)
    if (const auto Value = FParse::Value(CommandLine, Key)) {
      std::string Link = StripQuotes(*Value);
      if (!Link.empty()) Links.push_back(std::move(Link));
    }
  return Links;
}

std::string DecodeLinkValue(const std::string& Value) {
  std::string Bytes;
  for (std::size_t I = 0; I < Value.size();) {
    if (Value[I] != '%') {
      Bytes += Value[I++];
      continue;
    }
    uint32_t Unit = 0;
    if (I + 1 < Value.size() && (Value[I + 1] == 'u' || Value[I + 1] == 'U') && ReadHex(Value, I + 2, 4, Unit)) {
      // Six characters are consumed: "%", "u" and four digits.
      I += 6;
      uint32_t Low = 0;
      // A surrogate pair written as two escapes is one character.
      if (Unit >= 0xD800 && Unit <= 0xDBFF && I + 6 <= Value.size() && Value[I] == '%' &&
          (Value[I + 1] == 'u' || Value[I + 1] == 'U') && ReadHex(Value, I + 2, 4, Low) && Low >= 0xDC00 && Low <= 0xDFFF) {
        // Each half carries ten bits: "%uD83D%uDE00" gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        Unit = 0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00);
        I += 6;
      }
      AppendUtf8(Bytes, Unit);
    } else if (ReadHex(Value, I + 1, 2, Unit)) {
      // One raw byte, not a character: "%C3%A9" builds a single character from two escapes, which
      // is why validity is checked only at the end.
      Bytes += static_cast<char>(Unit);
      I += 3;
    } else if (I + 2 >= Value.size()) {
      ++I;  // a "%" without enough characters after it is dropped
    } else {
      // A "%" followed by characters that are not hex stays as text, so "%zz" comes out unchanged.
      Bytes += Value[I++];
    }
  }
  return MakeValidUtf8(std::string_view(Bytes.c_str()));  // up to the first zero byte
}

// Query is added to, not cleared, so pass an empty one. A Prefix without its final "?" is refused.
bool ParseLinkQuery(const std::string& Link, const std::string& Prefix, FLinkQuery& Query) {
  if (Prefix.empty() || Prefix.back() != '?') return false;
  const std::string Base = Prefix.substr(0, Prefix.size() - 1);
  std::string Rest;
  if (StartsWithIgnoreCaseAscii(Link, Base + "?")) {
    Rest = Link.substr(Base.size() + 1);
  } else if (StartsWithIgnoreCaseAscii(Link, Base + "/?")) {
    Rest = Link.substr(Base.size() + 2);
  } else {
    return false;
  }
  std::size_t Start = 0;
  // Start may equal the size, after a final "&" or with an empty query; that pass sees an empty
  // part and skips it.
  while (Start <= Rest.size()) {
    auto End = Rest.find('&', Start);
    if (End == std::string::npos) End = Rest.size();
    const std::string Part = Rest.substr(Start, End - Start);
    Start = End + 1;
    const auto Equals = Part.find('=');
    if (Part.empty() || Equals == std::string::npos) continue;
    // Decoding comes after splitting, so "%26" or "%3D" inside a value cannot act as a separator.
    // Names are not decoded, and a repeated name, in whatever case, keeps its last value.
    Query[Part.substr(0, Equals)] = DecodeLinkValue(Part.substr(Equals + 1));
  }
  return true;
}

namespace {
std::string ValueOr(const FLinkQuery& Query, const char* Name) {
  const auto It = Query.find(Name);
  return It == Query.end() ? std::string() : It->second;
}
}  // namespace

bool ParseOpenLink(const std::string& Link, FOpenLink& Out) {
  FLinkQuery Query;
  if (!ParseLinkQuery(Link, "korvix-lumivale://open?", Query)) return false;
  std::string Server = ValueOr(Query, "s");
  while (!Server.empty() && Server.back() == '/') Server.pop_back();
  const std::string Token = ValueOr(Query, "t");
  // A server made up only of slashes is empty by now and is refused. Out is written only on
  // success.
  if (Server.empty() || Token.empty()) return false;
  Out = {Server, Token};
  return true;
}

bool ParseSignedInLink(const std::string& Link, FSignedInReply& Out) {
  FLinkQuery Query;
  if (!ParseLinkQuery(Link, "korvix-lumivale://signed-in?", Query)) return false;
  FSignedInReply Reply{ValueOr(Query, "code"), ValueOr(Query, "state"), ValueOr(Query, "iss"), ValueOr(Query, "error")};
  // A reply needs its state and either a code or an error; a missing field and an empty one count
  // the same.
  if (Reply.State.empty() || (Reply.Code.empty() && Reply.Error.empty())) return false;
  Out = std::move(Reply);
  return true;
}

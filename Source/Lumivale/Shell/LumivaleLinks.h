#pragma once
// Links in the program's scheme "korvix-lumivale://": found on the command line, handed over by
// a second start through the link socket, queued for the game thread, and parsed. The link server
// runs on the thread "LumivaleLinks" and only fills the pending-link queue and the raise request;
// the game thread takes both (every 0.25 s). The parsers and finders are safe for untrusted text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Core/Utf8.h"

using FLinkQuery = std::map<std::string, std::string, FCaseInsensitiveLess>;

struct FOpenLink {
  std::string Server;  // "s", without trailing "/"
  std::string Token;   // "t"
};

struct FSignedInReply {
  std::string Code;
  std::string State;
  std::string Iss;
  std::string Error;
};

// "KORVIX.Lumivale.<session>" plus "." and the suffix when there is one: the socket's name.
std::string LinkSocketName(uint32_t SessionId, const std::string& Suffix);
std::string LinkSocketPath(const std::string& Suffix);

// Starts the link server once per process (later calls do nothing); stopped and joined by
// StopLinkServer before the queue it fills goes away.
void StartLinkServer(const std::string& Suffix);
void StopLinkServer();
bool IsLinkServerRunning();

// Hands Link to the running instance; answers whether it was written.
bool SendLinkToRunningInstance(const std::string& Link, const std::string& Suffix);

// The pending-link queue and the raise request; safe from any thread.
void PushPendingLink(const std::string& Link);
std::vector<std::string> TakePendingLinks();
bool TakeRaiseRequest();

// The link among arguments: "-link=" or "-korvixurl=" (ignoring case), trimmed and unquoted.
std::string FindLinkInArgumentList(const std::vector<std::string>& Arguments);
std::string FindLinkInArguments();
// Up to two links from the engine command line: the value of "link=", then of "korvixurl=".
std::vector<std::string> FindLinkOptions(const std::string& CommandLine);

// Percent-decoding of a link's value ("%XX" bytes, "%uXXXX" UTF-16 units; "+" stays "+"), cut
// at the first zero byte, made valid UTF-8.
std::string DecodeLinkValue(const std::string& Value);
// Whether Link starts with Prefix (which ends in "?"), or with it and "/?" in place of "?",
// ignoring case; fills Query from the rest.
bool ParseLinkQuery(const std::string& Link, const std::string& Prefix, FLinkQuery& Query);
bool ParseOpenLink(const std::string& Link, FOpenLink& Out);
bool ParseSignedInLink(const std::string& Link, FSignedInReply& Out);

#pragma once
// The stored session of each server in the person's credential store. Store, read and forget
// run as tasks on one pipe ("LumivaleKeychain"), one at a time and in the order asked for, so the
// game thread never waits for the store and a read asked after a store sees what it wrote.
// Nothing stored here ever reaches a plain file or a log. A store or read that fails says so in
// the journal; a forget that fails is remembered (the server only, in the user settings) and done
// again before the next read of that server, so a session the person ended never comes back.
#include <functional>
#include <optional>
#include <string>

// Texts longer than this (UTF-8 bytes) are not stored; whatever was stored before stays.
inline constexpr size_t KeychainMaxTextBytes = 2560;

// Game thread. Reports nothing.
void KeychainStore(const std::string& Server, const std::string& Text);
// Game thread. The completion runs later on the game thread, with the text or with none.
void KeychainRead(const std::string& Server, std::function<void(std::optional<std::string> Text)> Completion);
// Game thread. Reports nothing; a missing entry is no failure; a failure is remembered (above).
void KeychainForget(const std::string& Server);
// Blocks until the last task asked for has finished or the seconds have passed (measured from
// this call); returns at once when no task was ever asked for. For the end of the run.
void WaitForKeychain(double Seconds);

// The item's label in the desktop's keyring: "KORVIX Lumivale: " and the server.
std::string KeychainLabel(const std::string& Server);

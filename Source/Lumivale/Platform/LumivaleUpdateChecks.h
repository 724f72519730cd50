#pragma once
// What the updater checks and where it keeps its files: the updates folder and the names allowed
// in it, the SHA-256 digest of a buffer or a file, and the signing key of "Platform/update.json".
// Safe for untrusted input: a version text from the server is checked before it names a folder.
// Any thread (the installer check runs these off the game thread).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Security/Ed25519.h"

using FLumivaleDigest = std::array<uint8_t, 32>;

// The saved folder's "Updates": one folder per offered version.
[[nodiscard]] std::string UpdatesFolder();
// A version text usable as one folder name: not empty, not "." or "..", no "/", "\" or NUL.
[[nodiscard]] bool IsPlainFolderName(std::string_view Name);
// Deletes Base/Name with its contents when the name is a plain folder name and it exists. A
// symbolic link is removed itself; nothing it points to is touched. Errors are ignored.
void DeleteFolderIfPresent(const std::string& Base, const std::string& Name);

[[nodiscard]] bool Sha256OfBuffer(const uint8_t* Data, size_t Size, FLumivaleDigest& Out);
// The digest of the whole file, read in 4 MiB pieces; false when it does not open or a read fails.
[[nodiscard]] bool Sha256OfFile(const std::string& Path, FLumivaleDigest& Out);
// 64 lower-case hexadecimal characters, most significant nibble first.
[[nodiscard]] std::string Sha256Hex(const FLumivaleDigest& Digest);

// The 32-byte Ed25519 public key of "Platform/update.json" ("signingKey", strict base64); empty
// when the file is missing or broken, the member is absent or does not decode to 32 bytes.
[[nodiscard]] std::vector<uint8_t> ReadSigningKey();

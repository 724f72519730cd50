/*
 * Provides the pieces an update check needs: the updates folder, guarded deletion inside a base
 * folder, SHA-256 digests and the signing key from the content folder. The digest functions return
 * false on failure and leave Out untouched, so their result must be checked before Out is used.
 */
#include "Platform/LumivaleUpdateChecks.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "Core/FileHelper.h"
#include "Json/Json.h"
#include "Paths/Paths.h"
#include "Security/Base64.h"
#include "Security/Sha256.h"

namespace {
constexpr size_t FileReadPieceBytes = 4u << 20;
}  // namespace

std::string UpdatesFolder() { return FPaths::Combine(FPaths::ProjectSavedDir(), "Updates"); }

bool IsPlainFolderName(std::string_view Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  // The length is given because the set itself contains a zero character, where a plain literal
  // would end.
  return Name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void DeleteFolderIfPresent(const std::string& Base, const std::string& Name) {
  // A name such as ".." or "a/b" could lead the deletion out of Base or deeper than one level.
  if (!IsPlainFolderName(Name)) return;
  // remove_all removes a link itself and never follows one, at the top or inside.
  std::error_code Error;
  const std::filesystem::path Folder = std::filesystem::path(Base) / Name;
  if (std::filesystem::symlink_status(Folder, Error).type() == std::filesystem::file_type::not_found) return;
  std::filesystem::remove_all(Folder, Error);
}

bool Sha256OfBuffer(const uint8_t* Data, size_t Size, FLumivaleDigest& Out) {
  const auto Digest = FSha256::Digest(Data, Size);
  if (!Digest) return false;
  Out = *Digest;
  return true;
}

// Hashes piece by piece, so memory use does not grow with the file.
bool Sha256OfFile(const std::string& Path, FLumivaleDigest& Out) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(std::fopen(Path.c_str(), "rb"), &std::fclose);
  if (!File) return false;
  FSha256 Hash;
  std::vector<uint8_t> Piece(FileReadPieceBytes);
  for (;;) {
    const size_t Read = std::fread(Piece.data(), 1, Piece.size(), File.get());
    if (Read > 0 && !Hash.Update(Piece.data(), Read)) return false;
    // A short read means the end or an error, and ferror tells which. A file of exactly one piece
    // takes a second read of 0 bytes to end.
    if (Read < Piece.size()) {
      if (std::ferror(File.get())) return false;
      break;
    }
  }
  const auto Digest = Hash.Final();
  if (!Digest) return false;
  Out = *Digest;
  return true;
}

std::string Sha256Hex(const FLumivaleDigest& Digest) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Out;
  Out.reserve(64);
  for (const uint8_t Byte : Digest) {
    // High half first: 0xA7 becomes "a7".
    Out += Digits[Byte >> 4];
    Out += Digits[Byte & 0x0F];
  }
  return Out;
}

// Every failure gives an empty vector, so a result that is not empty has exactly 32 bytes.
std::vector<uint8_t> ReadSigningKey() {
  const auto Text = FFileHelper::LoadFileToString(FPaths::Combine(FPaths::ProjectContentDir(), "Platform/update.json"));
  if (!Text) return {};
  const auto Object = FJson::ParseObject(*Text);
  if (!Object) return {};
  const auto Key = FJson::GetString(*Object, "signingKey");
  if (!Key) return {};
  auto Bytes = FBase64::Decode(*Key, EBase64Alphabet::Standard);
  if (!Bytes || Bytes->size() != 32) return {};
  return std::move(*Bytes);
}

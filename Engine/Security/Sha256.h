#pragma once
// SHA-256 (FIPS 180-4) through OpenSSL. Safe for untrusted bytes of any length.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

using FSha256Digest = std::array<uint8_t, 32>;

class FSha256 {
 public:
  // The digest of the bytes; none only when the library fails.
  [[nodiscard]] static std::optional<FSha256Digest> Digest(const void* Data, size_t Size);
  [[nodiscard]] static std::optional<FSha256Digest> Digest(std::string_view Text) { return Digest(Text.data(), Text.size()); }

  // Incremental use for large inputs (files); Final may be called once.
  FSha256();
  ~FSha256();
  FSha256(const FSha256&) = delete;
  FSha256& operator=(const FSha256&) = delete;
  [[nodiscard]] bool Update(const void* Data, size_t Size);
  [[nodiscard]] std::optional<FSha256Digest> Final();

 private:
  struct evp_md_ctx_st* Context = nullptr;
  bool bFailed = false;
};

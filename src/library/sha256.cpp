// SPDX-License-Identifier: MIT
#include "library/sha256.h"

#include <array>
#include <cstdint>

namespace library {

void Sha256::Update(const void* bytes, size_t count) {
  sha256_update(&context_, count, static_cast<const uint8_t*>(bytes));
}

// Writes the 32-byte digest, then spells each byte as two lowercase hex digits, high nibble first
// (0x3c gives "3c"), so the result always has 64 characters.
std::string Sha256::Hex() {
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context_, digest.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const uint8_t b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// Hashes the bytes in one piece, matching a Sha256 fed the same bytes in any split.
std::string Sha256Hex(std::string_view bytes) {
  Sha256 digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.Hex();
}

}  // namespace library

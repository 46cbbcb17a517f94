// SPDX-License-Identifier: MIT
// SHA-256 digests in hexadecimal, through nettle: the cache names unpacked
// archives by them, and export lists them for every file it publishes.
#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace library {

// A digest taken over bytes given piece by piece.
class Sha256 {
 public:
  Sha256() { sha256_init(&context_); }
  void Update(const void* bytes, size_t count);
  std::string Hex();

 private:
  sha256_ctx context_;
};

std::string Sha256Hex(std::string_view bytes);

}  // namespace library

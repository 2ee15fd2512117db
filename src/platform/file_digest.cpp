/*
 * Hashes a file with libsodium's streaming SHA-256, holding one 64 KiB chunk at a time however
 * long the file is.
 */
#include "platform/file_digest.h"

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/path_text.h"

namespace platform {

talvo::Result<FileDigest> file_sha256(const std::filesystem::path& path) {
  if (sodium_init() < 0) std::abort();
  const auto unreadable = [&path] { return talvo::fail("cannot read " + display_text(path)); };
  std::ifstream file(path, std::ios::binary);
  if (!file) return unreadable();
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> chunk(1 << 16);
  while (file) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = file.gcount();
    // The last read usually comes up short and sets the fail bit, yet its bytes still count: 70000
    // bytes arrive as 65536 and then 4464.
    if (got > 0) {
      crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                                static_cast<unsigned long long>(got));
    }
  }
  // The loop also stops on a read error, which must not pass as the digest of a shorter file.
  if (!file.eof()) return unreadable();
  FileDigest digest{};
  crypto_hash_sha256_final(&state, digest.data());
  return digest;
}

}  // namespace platform

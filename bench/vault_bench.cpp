// Opening a vault against the bare key derivation it is built around (the
// goal is at most 10 % on top), and deriving 1000 receive addresses against
// 1000 bare public-key computations.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <filesystem>

#include "bitcoin/address.h"
#include "bitcoin/hash.h"
#include "platform/file_io.h"
#include "wallet/lifecycle.h"
#include "wallet/vault.h"

namespace {

namespace fs = std::filesystem;

// Four timings meant to be read in pairs: the raw Argon2id call is the baseline for open_vault,
// and raw public-key computation is the baseline for address derivation. The vault pair shares one
// password, and the vault itself is created once per process and then only reopened. Setup stands
// before each timing loop, so the loop bodies alone are measured.
constexpr std::string_view phrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";
constexpr std::string_view password = "correct horse battery staple";

// The static initialiser runs on the first call only, so repeated runs of the benchmark function
// reuse one file. The process id in the folder name keeps concurrent runs apart.
fs::path bench_vault() {
  static const fs::path path = [] {
    fs::path p = fs::temp_directory_path() /
                 ("talvo-vault-bench-" + std::to_string(platform::current_process_id())) / "talvo.wallet";
    fs::remove_all(p.parent_path());
    if (!wallet::create_vault(p, phrase, password, bitcoin::NetworkKind::Bitcoin)) std::abort();
    return p;
  }();
  return path;
}

void BM_BareArgon2id(benchmark::State& state) {
  if (sodium_init() < 0) std::abort();
  unsigned char key[32];
  unsigned char salt[16] = {1, 2, 3};
  for (auto _ : state) {
    // Takes the vault's own operation and memory limits; with other values the gap to BM_OpenVault
    // would no longer show what opening adds.
    if (crypto_pwhash(key, sizeof key, password.data(), password.size(), salt, wallet::VAULT_ARGON2_OPSLIMIT,
                      wallet::VAULT_ARGON2_MEMLIMIT, crypto_pwhash_ALG_ARGON2ID13) != 0)
      std::abort();
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_BareArgon2id)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_OpenVault(benchmark::State& state) {
  // Fetched before the loop, so creating the vault is not timed.
  fs::path path = bench_vault();
  for (auto _ : state) {
    auto wallet = wallet::open_vault(path, password);
    if (!wallet) std::abort();
    benchmark::DoNotOptimize(wallet);
  }
}
BENCHMARK(BM_OpenVault)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Derive1000Addresses(benchmark::State& state) {
  auto mnemonic = bitcoin::parse_mnemonic(phrase);
  auto wallet = wallet::build_wallet(*mnemonic, bitcoin::NetworkKind::Bitcoin);
  // The public half is enough because indexes 0 to 999 lie below 2^31 and are therefore
  // non-hardened.
  bitcoin::ExtendedPublicKey receive = wallet->keys.external.to_public();
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < 1000; ++i) {
      auto child = receive.derive_child(i);
      std::string address = bitcoin::p2wpkh_address(child->key, bitcoin::NetworkKind::Bitcoin);
      benchmark::DoNotOptimize(address);
    }
  }
}
// One iteration covers 1000 addresses, so a result of 50 ms means 50 µs per address.
BENCHMARK(BM_Derive1000Addresses)->Unit(benchmark::kMillisecond);

// The floor under address derivation: one point multiplication per key.
void BM_1000BarePublicKeys(benchmark::State& state) {
  // Distinct keys hashed from "key 0" to "key 999" ahead of the loop, which then times
  // public_key() alone.
  std::vector<bitcoin::PrivateKey> keys;
  for (int i = 0; i < 1000; ++i)
    keys.push_back(
        *bitcoin::PrivateKey::from_bytes(bitcoin::sha256(bitcoin::as_bytes("key " + std::to_string(i)))));
  for (auto _ : state) {
    for (const auto& key : keys) benchmark::DoNotOptimize(key.public_key());
  }
}
BENCHMARK(BM_1000BarePublicKeys)->Unit(benchmark::kMillisecond);

}  // namespace

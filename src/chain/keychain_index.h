// The wallet's scripts: for each keychain, the scripts derived so far (every
// revealed index plus a lookahead of unrevealed ones, so payments to the next
// addresses are recognised), the reverse lookup script -> (keychain, index),
// and which indexes have been used.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "chain/update.h"

namespace chain {

struct KeychainIndexOptions {
  std::uint32_t lookahead = 25;
};

struct IndexedScript {
  Keychain keychain = Keychain::External;
  std::uint32_t index = 0;
  friend bool operator==(const IndexedScript&, const IndexedScript&) = default;
};

class KeychainIndex {
 public:
  KeychainIndex(ScriptSource external, ScriptSource internal, KeychainIndexOptions options = {});

  const ScriptSource& source(Keychain k) const { return keychain(k).source; }

  std::optional<IndexedScript> lookup(const bitcoin::Bytes& script) const;
  // The script at a derived index (revealed or in the lookahead).
  const bitcoin::Bytes* script_at(Keychain k, std::uint32_t index) const;

  std::optional<std::uint32_t> last_revealed(Keychain k) const { return keychain(k).last_revealed; }
  std::optional<std::uint32_t> last_used(Keychain k) const { return keychain(k).last_used; }
  std::uint32_t next_index(Keychain k) const;

  // Reveals the next index and returns it with its script.
  std::pair<std::uint32_t, bitcoin::Bytes> reveal_next(Keychain k);
  // Reveals every index up to and including `index`. `derived` holds scripts
  // of this keychain already derived from its own source (index i at
  // position i), taken instead of deriving them again.
  void reveal_to(Keychain k, std::uint32_t index, const std::vector<bitcoin::Bytes>* derived = nullptr);
  // The lowest revealed index whose script has not received anything, or the
  // next one revealed when all are used.
  std::pair<std::uint32_t, bitcoin::Bytes> next_unused(Keychain k);

  // Records that a transaction output paid to this script.
  void mark_used(const bitcoin::Bytes& script);
  bool is_used(Keychain k, std::uint32_t index) const;

 private:
  struct BytesHash {
    std::size_t operator()(const bitcoin::Bytes& b) const noexcept {
      return std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
  };
  struct KeychainState {
    ScriptSource source;
    std::vector<bitcoin::Bytes> scripts;  // index i at position i
    std::vector<bool> used;
    std::optional<std::uint32_t> last_revealed;
    std::optional<std::uint32_t> last_used;
  };
  KeychainState& keychain(Keychain k) { return keychains_[k == Keychain::External ? 0 : 1]; }
  const KeychainState& keychain(Keychain k) const { return keychains_[k == Keychain::External ? 0 : 1]; }
  // Derives scripts up to the last revealed index plus the lookahead, taking
  // those `derived` holds.
  void fill_lookahead(Keychain k, const std::vector<bitcoin::Bytes>* derived = nullptr);

  KeychainIndexOptions options_;
  std::array<KeychainState, 2> keychains_;
  std::unordered_map<bitcoin::Bytes, IndexedScript, BytesHash> by_script_;
};

}  // namespace chain

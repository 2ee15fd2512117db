/*
 * Keeps a gap-free list of derived scripts for each keychain and one reverse map over both.
 * Revealing an index moves the last revealed mark and then extends the list, which runs past that
 * mark by the lookahead until the index limit. Lookups and used marks reach derived scripts only,
 * so a far index must be revealed before it can be marked.
 */
#include "chain/keychain_index.h"

#include <algorithm>

namespace chain {

KeychainIndex::KeychainIndex(ScriptSource external, ScriptSource internal, KeychainIndexOptions options)
    : options_(options) {
  keychain(Keychain::External).source = std::move(external);
  keychain(Keychain::Internal).source = std::move(internal);
  for (Keychain k : ALL_KEYCHAINS) fill_lookahead(k);
}

// With index 4 revealed and a lookahead of 25, wanted is 5 + 25 = 30, so indexes 0 to 29 exist
// afterwards. The sum is taken in 64 bits because a large lookahead could wrap 32.
void KeychainIndex::fill_lookahead(Keychain k, const std::vector<bitcoin::Bytes>* derived) {
  KeychainState& state = keychain(k);
  const std::uint64_t wanted = std::min<std::uint64_t>(std::uint64_t{next_index(k)} + options_.lookahead,
                                                       std::uint64_t{MAX_KEYCHAIN_INDEX} + 1);
  while (state.scripts.size() < wanted) {
    const auto index = static_cast<std::uint32_t>(state.scripts.size());
    bitcoin::Bytes script = derived && index < derived->size() ? (*derived)[index] : state.source(index);
    // Must run before the move below empties the script; a script met twice keeps its first owner.
    by_script_.try_emplace(script, IndexedScript{k, index});
    state.scripts.push_back(std::move(script));
    state.used.push_back(false);
  }
}

std::optional<IndexedScript> KeychainIndex::lookup(const bitcoin::Bytes& script) const {
  auto it = by_script_.find(script);
  if (it == by_script_.end()) return std::nullopt;
  return it->second;
}

// The pointer lasts only until the list grows, since growth may reallocate it.
const bitcoin::Bytes* KeychainIndex::script_at(Keychain k, std::uint32_t index) const {
  const auto& scripts = keychain(k).scripts;
  return index < scripts.size() ? &scripts[index] : nullptr;
}

std::uint32_t KeychainIndex::next_index(Keychain k) const {
  const auto& last = keychain(k).last_revealed;
  return last ? *last + 1 : 0;
}

std::pair<std::uint32_t, bitcoin::Bytes> KeychainIndex::reveal_next(Keychain k) {
  // Once the last index is revealed, this gives that same index again and reveal_to changes
  // nothing.
  const std::uint32_t index = std::min(next_index(k), MAX_KEYCHAIN_INDEX);
  reveal_to(k, index);
  return {index, keychain(k).scripts[index]};
}

void KeychainIndex::reveal_to(Keychain k, std::uint32_t index, const std::vector<bitcoin::Bytes>* derived) {
  index = std::min(index, MAX_KEYCHAIN_INDEX);
  KeychainState& state = keychain(k);
  if (state.last_revealed && *state.last_revealed >= index) return;
  state.last_revealed = index;
  fill_lookahead(k, derived);
}

std::pair<std::uint32_t, bitcoin::Bytes> KeychainIndex::next_unused(Keychain k) {
  const KeychainState& state = keychain(k);
  if (state.last_revealed) {
    for (std::uint32_t i = 0; i <= *state.last_revealed; ++i) {
      if (!state.used[i]) return {i, state.scripts[i]};
    }
  }
  return reveal_next(k);
}

void KeychainIndex::mark_used(const bitcoin::Bytes& script) {
  auto found = lookup(script);
  if (!found) return;
  KeychainState& state = keychain(found->keychain);
  state.used[found->index] = true;
  // A lookahead script can be marked too, so last_used may pass last_revealed, which stays put.
  if (!state.last_used || *state.last_used < found->index) state.last_used = found->index;
}

bool KeychainIndex::is_used(Keychain k, std::uint32_t index) const {
  const auto& used = keychain(k).used;
  return index < used.size() && used[index];
}

}  // namespace chain

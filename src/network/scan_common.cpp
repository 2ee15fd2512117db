// Shared pieces of the full scans; see scan_common.h.
#include "network/scan_common.h"

#include <algorithm>

#include "bitcoin/hash.h"
#include "bitcoin/transaction.h"
#include "chain/update.h"
#include "network/scan_options.h"

namespace network {

// Holds what a full scan needs around its requests: the script's hash in reversed byte order, the
// local heights to compare, the blocks the server reported, and the choice of scripts to ask. Each
// keychain's window keeps an exclusive end of the indexes already asked; scripts_to_ask moves it
// on as last_used rises, by the stop gap alone or by the larger growth.
std::string script_hash_hex(bitcoin::ByteView script) {
  auto hash = bitcoin::sha256(script);
  std::reverse(hash.begin(), hash.end());
  return bitcoin::to_hex(hash);
}

std::vector<std::uint32_t> local_heights_to_check(const chain::CheckPoint& tip) {
  std::vector<std::uint32_t> heights;
  const auto blocks = tip.blocks_descending();
  for (std::size_t i = 0; i < blocks.size() && i < CHECKED_LOCAL_BLOCKS; ++i)
    heights.push_back(blocks[i].height);
  // The lowest block is added unless the loop already reached it. Both back() calls need a chain
  // of at least one block.
  if (heights.back() != blocks.back().height) heights.push_back(blocks.back().height);
  std::reverse(heights.begin(), heights.end());
  return heights;
}

// emplace leaves an existing entry alone, so repeating the same hash is harmless and only a
// differing one fails.
talvo::Result<void> ServerBlocks::add(std::uint32_t height, const bitcoin::Hash256& hash) {
  const auto [slot, inserted] = blocks_.emplace(height, hash);
  if (!inserted && slot->second != hash)
    return talvo::fail("server reported two different blocks at height " + std::to_string(height));
  return {};
}

talvo::Result<chain::CheckPoint> ServerBlocks::to_checkpoint() const {
  std::vector<chain::BlockId> ascending;
  for (const auto& [height, hash] : blocks_) ascending.push_back({height, hash});
  return chain::CheckPoint::from_blocks(ascending);
}

// The end is exclusive and rounded up to whole groups: last use 7 with a gap of 20 needs 28, which
// groups of 20 make 40. 64-bit sums keep the highest indexes from wrapping before the clamp.
// `group` must not be 0.
std::uint32_t KeychainWindow::wanted_end(std::uint32_t stop_gap, std::uint32_t group) const {
  const std::uint64_t needed = (last_used ? std::uint64_t{*last_used} + 1 : 0) + stop_gap;
  const std::uint64_t rounded = (needed + group - 1) / group * group;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(rounded, chain::MAX_KEYCHAIN_INDEX + 1ull));
}

std::uint32_t KeychainWindow::grown_end(std::uint32_t stop_gap, std::uint32_t group) const {
  const std::uint32_t wanted = wanted_end(stop_gap, group);
  if (wanted <= asked_end) return asked_end;
  // Growth only when the history runs into the later half of the last
  // extension: a shallow wallet asks no more than the stop gap needs.
  if (asked_end == 0 || !last_used || std::uint64_t{*last_used} + last_extension / 2 < asked_end)
    return wanted;
  // With 40 asked, a last extension of 20, last use 35, gap 20 and group 1, wanted is 56, grown 80
  // and limit 112, so the end is 80.
  const std::uint64_t grown = std::uint64_t{asked_end} + 2ull * last_extension;
  const std::uint64_t limit = 2ull * (std::uint64_t{*last_used} + 1 + stop_gap);
  const std::uint64_t end = std::max<std::uint64_t>(wanted, std::min(grown, limit));
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, chain::MAX_KEYCHAIN_INDEX + 1ull));
}

// Records the returned scripts as asked, so a repeated call with unchanged windows does not list
// them again. When the cap fails the call, no asked_end has moved.
talvo::Result<std::vector<ScriptToAsk>> scripts_to_ask(std::map<chain::Keychain, KeychainWindow>& windows,
                                                       const ScanOptions& options, std::uint32_t group,
                                                       WindowGrowth growth) {
  std::map<chain::Keychain, std::uint32_t> wanted;
  std::map<chain::Keychain, std::uint32_t> ends;
  std::uint64_t wanted_total = 0;
  std::uint64_t grown_total = 0;
  for (const chain::Keychain keychain : chain::ALL_KEYCHAINS) {
    const KeychainWindow& window = windows[keychain];
    // An earlier growth may have passed what the gap needs; the maximum keeps the end from moving
    // back.
    wanted[keychain] = std::max(window.asked_end, window.wanted_end(options.stop_gap, group));
    ends[keychain] = growth == WindowGrowth::Doubling
                         ? std::max(wanted[keychain], window.grown_end(options.stop_gap, group))
                         : wanted[keychain];
    wanted_total += wanted[keychain];
    grown_total += ends[keychain];
  }
  if (wanted_total > options.max_scripts)
    return talvo::fail("the wallet's history spans more than " + std::to_string(options.max_scripts) +
                       " scripts");
  // Near the cap the growth is shared out: each window keeps the part of its
  // growth that still fits.
  if (grown_total > options.max_scripts) {
    const std::uint64_t room = options.max_scripts - wanted_total;
    // Not 0 here, as grown_total is above the cap and wanted_total is not. With a cap of 100,
    // wanted 40 and 20 and ends 100 and 40, room is 40 and growth 80, giving 70 and 30. Division
    // rounds down, so the total stays within the cap.
    const std::uint64_t growth = grown_total - wanted_total;
    for (const chain::Keychain keychain : chain::ALL_KEYCHAINS)
      ends[keychain] =
          static_cast<std::uint32_t>(wanted[keychain] + (ends[keychain] - wanted[keychain]) * room / growth);
  }
  std::vector<ScriptToAsk> scripts;
  for (const chain::Keychain keychain : chain::ALL_KEYCHAINS) {
    KeychainWindow& window = windows[keychain];
    for (std::uint32_t index = window.asked_end; index < ends[keychain]; ++index)
      scripts.push_back({keychain, index});
    // A call that adds nothing keeps the old size, which grown_end measures the next growth by.
    if (ends[keychain] > window.asked_end) window.last_extension = ends[keychain] - window.asked_end;
    window.asked_end = ends[keychain];
  }
  return scripts;
}

bool touches_script(const bitcoin::Transaction& tx, const bitcoin::Bytes& script,
                    const SpentOutputLookup& spent) {
  for (const bitcoin::TxOut& out : tx.outputs)
    if (out.script_pubkey == script) return true;
  // A coinbase input spends no earlier output, so there is nothing to look up.
  if (bitcoin::is_coinbase(tx)) return false;
  for (const bitcoin::TxIn& input : tx.inputs) {
    // An unknown previous output counts as no match, so false can also mean that the lookup lacked
    // it.
    const bitcoin::TxOut* previous = spent(input.prevout);
    if (previous != nullptr && previous->script_pubkey == script) return true;
  }
  return false;
}

}  // namespace network

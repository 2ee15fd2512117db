// Mainnet confirmations on Esplora, from real blocks: no test chain can mine
// headers that pass mainnet's proof-of-work floor, so an Esplora server in
// memory serves real data instead (the coinbase of block 100 000, its merkle
// branch, that block's header and block 840 000's as the tip), and each lie
// changes one of its answers. The scan runs as in the wallet; only HTTP is
// replaced (its answer function).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>

#include "bitcoin/block_header.h"
#include "bitcoin/hash.h"
#include "bitcoin/transaction.h"
#include "chain/wallet.h"
#include "network/esplora_scan.h"
#include "network/scan_common.h"

namespace network {
namespace {

using bitcoin::Hash256;
using nlohmann::json;

// Real mainnet data: blocks 100 000 and 840 000 (the recent checkpoint), the
// txids of block 100 000 and its coinbase, which pays 50 BTC to one P2PK key.
const char* const BLOCK_100000_HEADER =
    "0100000050120119172a610421a6c3011dd330d9df07b63616c2cc1f1cd00200000000006657a9252aacd5c0b2"
    "940996ecff952228c3067cc38d4885efb5a4ac4247e9f337221b4d4c86041b0f2b5710";
const char* const BLOCK_840000_HEADER =
    "00e05f2aab948491071265ad552351d0ad625745668da54b0172010000000000000000004f89a5d73bd4d4887f"
    "25981fe81892ccafda10c27f52d6f3dd28183a7c411b03b7072366194203177d9863ea";
// A genuine header that parses and carries real work. Served in place of another block's, it can
// be refused only because its hash differs.
const char* const BLOCK_125552_HEADER =
    "0100000081cd02ab7e569e8bcd9317e2fe99f2de44d49ab2b8851ba4a308000000000000e320b6c2fffc8d7504"
    "23db8b1eb942ae710e951ed797f7affc8892b0f1fc122bc7f5d74df2b9441a42a14695";
// In block order, which the merkle branch depends on: the coinbase is entry 0, its sibling entry
// 1, and entries 2 and 3 form the neighbouring pair.
const char* const BLOCK_100000_TXIDS[] = {
    "8c14f0db3df150123e6f3dbbf30f8b955a8249b62ac1d1ff16284aefa3d06d87",
    "fff2525b8931402dd09222c50775608f75787bd2b87e56995a7bdd30f79702c4",
    "6359f0868171b1d194cbee1af2f16ea598ae8fad666d9b012c8ed2b79a236ec4",
    "e9a66845e05d5abc0ad04ec80f774a7e585c6e8db975962d069a522137b80c1d",
};
const char* const BLOCK_100000_COINBASE =
    "01000000010000000000000000000000000000000000000000000000000000000000000000ffffffff08044c86"
    "041b020602ffffffff0100f2052a010000004341041b0e8c2567c12536aa13357b79a073dc4444acb83c4ec7a0"
    "e2f99dd7457516c5817242da796924ca4e99947d087fedf9ce467cb9f7c6287078f801df276fdf84ac00000000";
const char* const MAINNET_GENESIS_HASH = "000000000019d6689c085ae165831e934ff763ae46a2a6c172b3f1b60a8ce26f";

// Meant for the well-formed constants above: neither the hex nor the header result is checked
// before it is dereferenced.
bitcoin::BlockHeader header_of(const char* hex) {
  return *bitcoin::parse_block_header(*bitcoin::from_hex(hex));
}
// Block hashes are written in the same reversed byte order as txids, so the txid formatter serves
// for both.
std::string hash_hex(const bitcoin::BlockHeader& header) {
  return bitcoin::txid_to_hex(bitcoin::block_hash(header));
}
const bitcoin::Transaction COINBASE = *bitcoin::parse_transaction(*bitcoin::from_hex(BLOCK_100000_COINBASE));
// Has to stay below COINBASE: globals of one source file are initialized in the order they are
// defined, and this one reads the other.
const std::string COINBASE_TXID = bitcoin::txid_to_hex(bitcoin::compute_txid(COINBASE));

// One step up a merkle tree: both ids go from display hex to their internal byte order, are joined
// left before right and hashed twice with SHA-256. Swapping the arguments gives a different
// parent.
Hash256 pair_hash(const char* left, const char* right) {
  const auto l = *bitcoin::txid_from_hex(left);
  const auto r = *bitcoin::txid_from_hex(right);
  bitcoin::Bytes joined(l.begin(), l.end());
  joined.insert(joined.end(), r.begin(), r.end());
  return bitcoin::sha256d(joined);
}

// The coinbase in Esplora's JSON, confirmed in `block` at `height`.
json coinbase_json(std::uint32_t height, const std::string& block, std::uint32_t time) {
  const auto& input = COINBASE.inputs[0];
  return {{"txid", COINBASE_TXID},
          {"version", COINBASE.version},
          {"locktime", COINBASE.lock_time},
          {"vin",
           {{{"txid", bitcoin::txid_to_hex(input.prevout.txid)},
             {"vout", input.prevout.vout},
             {"prevout", nullptr},
             {"scriptsig", bitcoin::to_hex(input.script_sig)},
             {"is_coinbase", true},
             {"sequence", input.sequence}}}},
          {"vout",
           {{{"scriptpubkey", bitcoin::to_hex(COINBASE.outputs[0].script_pubkey)},
             {"value", COINBASE.outputs[0].value}}}},
          {"status",
           {{"confirmed", true}, {"block_height", height}, {"block_hash", block}, {"block_time", time}}}};
}

// A mainnet wallet whose first receive script is the coinbase's.
chain::Wallet coinbase_wallet() {
  // Builds a script of the P2WPKH form, version 0 and a push of 20 bytes, from a hash of the
  // index. Each index gets its own script, and none of them is paid in these tests.
  const auto other = [](std::uint32_t i) {
    bitcoin::Bytes script = {0x00, 0x14};
    const auto hash = bitcoin::hash160(bitcoin::as_bytes("script " + std::to_string(i)));
    script.insert(script.end(), hash.begin(), hash.end());
    return script;
  };
  // Internal scripts start at 1 000 000, so they never meet the external ones a scan reaches. Only
  // external index 0 can find the payment.
  return chain::Wallet(
      bitcoin::NetworkKind::Bitcoin,
      [other](std::uint32_t i) { return i == 0 ? COINBASE.outputs[0].script_pubkey : other(i); },
      [other](std::uint32_t i) { return other(1'000'000 + i); });
}

// An Esplora server answering from `bodies` by path: any other script's list
// is empty, any other path is not found (the client's message for a 404).
struct MemoryEsplora {
  std::map<std::string, std::string> bodies;
  std::vector<std::string> asked;

  talvo::Result<HttpResponse> answer(const HttpRequest& request) {
    // Noted before the lookup, so paths that end in a 404 are recorded too.
    asked.push_back(request.path);
    if (const auto found = bodies.find(request.path); found != bodies.end())
      return HttpResponse{200, found->second};
    // Empty lists let the scan reach its run of unused scripts and end. A 404 here would fail it
    // instead.
    if (request.path.starts_with("/scripthash/")) return HttpResponse{200, "[]"};
    return talvo::fail("HTTP status 404: Not Found");
  }
  bool was_asked(const std::string& path) const { return std::ranges::find(asked, path) != asked.end(); }
};

// Block 100 000 confirms the wallet's coinbase under the tip 840 000.
struct RealChain {
  // Both headers must be declared before the paths below, whose initializers hash them: members
  // are initialized in declaration order.
  bitcoin::BlockHeader block = header_of(BLOCK_100000_HEADER);
  bitcoin::BlockHeader tip = header_of(BLOCK_840000_HEADER);
  std::string list_path = "/scripthash/" + script_hash_hex(COINBASE.outputs[0].script_pubkey) + "/txs";
  std::string proof_path = "/tx/" + COINBASE_TXID + "/merkle-proof";
  std::string block_header_path = "/block/" + hash_hex(block) + "/header";
  std::string tip_header_path = "/block/" + hash_hex(tip) + "/header";
  // The coinbase is leaf 0. Folding goes H(tx0, tx1) first, then H(that, H(tx2, tx3)), so the
  // branch is tx1 followed by the hash of the second pair. Position 0 puts both siblings on the
  // right.
  json proof = {{"block_height", 100'000},
                {"merkle",
                 {BLOCK_100000_TXIDS[1],
                  bitcoin::txid_to_hex(pair_hash(BLOCK_100000_TXIDS[2], BLOCK_100000_TXIDS[3]))}},
                {"pos", 0}};

  // Builds a new honest server on each call, so a lie told in one case cannot reach the next.
  MemoryEsplora server() const {
    MemoryEsplora s;
    s.bodies["/blocks"] = json::array({{{"id", hash_hex(tip)}, {"height", 840'000}}}).dump();
    s.bodies["/block-height/0"] = MAINNET_GENESIS_HASH;
    s.bodies[list_path] = json::array({coinbase_json(100'000, hash_hex(block), block.time)}).dump();
    s.bodies[proof_path] = proof.dump();
    s.bodies[block_header_path] = BLOCK_100000_HEADER;
    s.bodies[tip_header_path] = BLOCK_840000_HEADER;
    return s;
  }
};

// A header nobody spent work on: bits 0x207fffff, a few tries of the nonce.
bitcoin::BlockHeader cheap_header(const Hash256& merkle_root) {
  bitcoin::BlockHeader header;
  header.version = 0x20000000;
  header.merkle_root = merkle_root;
  // The same moment as the scan's clock in the test below, so these headers are neither old nor
  // from the future and their bits are what gives them away.
  header.time = 1'700'000'000;
  // Stands for the target 0x7fffff followed by 29 zero bytes, just under 2^255. About half of all
  // hashes fall below it, so the loop ends after two tries on average.
  header.bits = 0x207fffff;
  while (!bitcoin::meets_own_target(header)) ++header.nonce;
  return header;
}

TEST(EsploraMainnetProof, RealBlockConfirmsTheCoinbaseAndEachLieIsRefused) {
  const RealChain real;
  // Also used as the merkle root of the made-up block: in a block of one transaction the root is
  // that transaction's id.
  const Hash256 txid = bitcoin::compute_txid(COINBASE);
  // The coinbase alone in a block of no work, under the real tip.
  const bitcoin::BlockHeader made_up = cheap_header(txid);
  const bitcoin::BlockHeader cheap_tip = cheap_header(Hash256{7});
  struct Case {
    const char* name;
    // Alters the honest server in place, so everything a case does not touch stays true and the
    // expected message can come only from that change.
    std::function<void(MemoryEsplora&)> lie;
    std::string message;  // empty: confirmed
  } cases[] = {
      {"honest", [](MemoryEsplora&) {}, ""},
      {"branch sibling changed",
       [&](MemoryEsplora& s) {
         json proof = real.proof;
         // Still a well-formed txid, so the proof parses and fails only when the folded root is
         // compared with the header's.
         proof["merkle"][0] = BLOCK_100000_TXIDS[2];
         s.bodies[real.proof_path] = proof.dump();
       },
       "server's merkle proof does not confirm transaction " + COINBASE_TXID + " in block 100000"},
      {"proof for another block",
       [&](MemoryEsplora& s) {
         json proof = real.proof;
         proof["block_height"] = 100'001;
         s.bodies[real.proof_path] = proof.dump();
       },
       "server gave a merkle proof for another block than the history names: " + COINBASE_TXID},
      {"branch of 65 hashes",
       [&](MemoryEsplora& s) {
         json proof = real.proof;
         proof["merkle"] = json::array();
         // Each hash is valid by itself; the length alone makes the proof malformed, so the
         // message is not the one for a branch that does not fold.
         for (int i = 0; i < 65; ++i) proof["merkle"].push_back(BLOCK_100000_TXIDS[1]);
         s.bodies[real.proof_path] = proof.dump();
       },
       "malformed answer from the server: merkle proof"},
      {"branch hash as a number",
       [&](MemoryEsplora& s) {
         json proof = real.proof;
         proof["merkle"][1] = 5;
         s.bodies[real.proof_path] = proof.dump();
       },
       "malformed answer from the server: merkle proof"},
      {"another block's header",
       [&](MemoryEsplora& s) { s.bodies[real.block_header_path] = BLOCK_125552_HEADER; },
       "server sent a block header that does not match the hash " + hash_hex(real.block)},
      {"made-up block of no work",
       [&](MemoryEsplora& s) {
         // List, proof and header all agree with one another here, and 830 000 lies below the tip.
         // Nothing but the missing work can refuse the block.
         s.bodies[real.list_path] =
             json::array({coinbase_json(830'000, hash_hex(made_up), made_up.time)}).dump();
         // With no siblings the fold yields the txid itself, which is the made-up block's merkle
         // root, so this proof holds.
         s.bodies[real.proof_path] =
             json{{"block_height", 830'000}, {"merkle", json::array()}, {"pos", 0}}.dump();
         s.bodies["/block/" + hash_hex(made_up) + "/header"] =
             bitcoin::to_hex(bitcoin::serialize_block_header(made_up));
       },
       "block header at height 830000 claims bits 0x207fffff, easier than the network's proof-of-work floor "
       "there"},
      {"tip below the recent checkpoint",
       [&](MemoryEsplora& s) {
         // Names a real block at its true height, with its real header still served. Only the
         // height is wrong for a tip, being lower than the checkpoint.
         s.bodies["/blocks"] = json::array({{{"id", hash_hex(real.block)}, {"height", 100'000}}}).dump();
       },
       "server's chain ends at height 100000, below block 840000 of the network's chain"},
      {"tip of no work",
       [&](MemoryEsplora& s) {
         // Placed above 840 000 so that the height check passes and the header's bits are what is
         // refused.
         s.bodies["/blocks"] = json::array({{{"id", hash_hex(cheap_tip)}, {"height", 850'000}}}).dump();
         s.bodies["/block/" + hash_hex(cheap_tip) + "/header"] =
             bitcoin::to_hex(bitcoin::serialize_block_header(cheap_tip));
       },
       "block header at height 850000 claims bits 0x207fffff, easier than the network's proof-of-work floor "
       "there"},
      {"tip header of another block",
       [&](MemoryEsplora& s) { s.bodies[real.tip_header_path] = BLOCK_125552_HEADER; },
       "server sent a block header that does not match the hash " + hash_hex(real.tip)},
  };
  for (const auto& c : cases) {
    MemoryEsplora server = real.server();
    c.lie(server);
    // Captures by reference so that the paths are noted in this case's server, where they are
    // checked after the scan. The server must outlive the scan.
    const EsploraAnswer answer = [&server](const HttpRequest& request) { return server.answer(request); };
    auto wallet = coinbase_wallet();
    ScanOptions options;
    // A fixed clock keeps the result independent of the day the test runs.
    options.now = [] { return std::uint64_t{1'700'000'000}; };
    auto update = esplora_full_scan(answer, wallet.full_scan_request(), options);
    if (!c.message.empty()) {
      ASSERT_FALSE(update) << c.name;
      EXPECT_EQ(update.error().message, c.message) << c.name;
      continue;
    }
    ASSERT_TRUE(update) << c.name << ": " << update.error().message;
    // The right anchor alone would not show that it was checked: these three make sure the proof
    // and both headers were really asked for.
    EXPECT_TRUE(server.was_asked(real.proof_path)) << c.name;
    EXPECT_TRUE(server.was_asked(real.block_header_path)) << c.name;
    EXPECT_TRUE(server.was_asked(real.tip_header_path)) << c.name;
    // Height, hash and time must all be those of the real block, not merely values the server
    // listed.
    const chain::ConfirmationAnchor anchor{{100'000, bitcoin::block_hash(real.block)}, real.block.time};
    EXPECT_EQ(update->anchors.at(txid), anchor) << c.name;
    ASSERT_TRUE(wallet.apply_update(*update)) << c.name;
    // The 50 BTC count as confirmed: from block 100 000 to the tip at 840 000 there are 740 001
    // confirmations, far past the 100 blocks a coinbase has to wait.
    EXPECT_EQ(wallet.balance().confirmed, COINBASE.outputs[0].value) << c.name;
  }
}

}  // namespace
}  // namespace network

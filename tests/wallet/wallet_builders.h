// A real HD wallet for payment tests: keys from a fixed seed along the BIP84
// paths, coins given to it through a chain update, and a check that every
// input of a transaction carries a valid signature for the coin it spends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitcoin/bip32.h"
#include "bitcoin/hash.h"
#include "bitcoin/script.h"
#include "bitcoin/sighash.h"
#include "chain/genesis.h"
#include "chain/wallet.h"
#include "wallet/payment.h"

#ifdef TALVO_WITH_ORACLE
#include "oracle.h"
#endif

namespace wallet::testing {

using chain::Keychain;

inline chain::BlockId block(std::uint32_t height, const std::string& name = "main") {
  return {height, bitcoin::sha256(bitcoin::as_bytes(name + "@" + std::to_string(height)))};
}

// Checks an error message against a table's expectation: the whole text, or
// only its start when the expectation ends in "…" (the rest carries figures).
inline void expect_error_message(const std::string& message, const std::string& expected,
                                 const std::string& name) {
  const std::string ellipsis = "…";
  if (expected.ends_with(ellipsis)) {
    const std::string start = expected.substr(0, expected.size() - ellipsis.size());
    EXPECT_TRUE(message.starts_with(start)) << name << ": " << message;
  } else {
    EXPECT_EQ(message, expected) << name;
  }
}

// A seeded generator standing in for the operating system's.
inline RandomSource seeded_random(std::uint64_t seed) {
  auto engine = std::make_shared<std::mt19937_64>(seed);
  return [engine] { return (*engine)(); };
}

class TestWallet {
 public:
  explicit TestWallet(bitcoin::NetworkKind network, std::uint8_t seed_byte = 7)
      : network_(network),
        account_(std::make_shared<bitcoin::ExtendedPrivateKey>(derive_account(network, seed_byte))),
        wallet_(network, source(Keychain::External), source(Keychain::Internal)) {
    wallet_.reveal_next(Keychain::External);
    wallet_.reveal_next(Keychain::Internal);
  }

  chain::Wallet& chain() { return wallet_; }
  bitcoin::NetworkKind network() const { return network_; }

  KeyLookup keys() const {
    auto account = account_;
    return [account](Keychain k, std::uint32_t index) -> talvo::Result<bitcoin::PrivateKey> {
      auto child = account->derive_path({k == Keychain::External ? 0u : 1u, index});
      if (!child) return std::unexpected(child.error());
      return std::move(child->key);
    };
  }

  bitcoin::Bytes script(Keychain k, std::uint32_t index) const {
    return wallet_.full_scan_request().scripts(k)(index);
  }

  // Confirmed coins paying the given values to receive index 0, 1, 2, ...,
  // in blocks up to `tip`.
  void receive_confirmed(const std::vector<std::uint64_t>& values, std::uint32_t tip = 200) {
    chain::Update update;
    update.chain = *chain::CheckPoint::from_blocks({chain::genesis_block(network_), block(100), block(tip)});
    for (std::size_t i = 0; i < values.size(); ++i) {
      bitcoin::Transaction t;
      t.inputs.push_back(
          {{bitcoin::sha256(bitcoin::as_bytes("payer " + std::to_string(i) + std::to_string(coins_++))), 0},
           {},
           bitcoin::SEQUENCE_FINAL,
           {}});
      t.outputs.push_back({values[i], script(Keychain::External, static_cast<std::uint32_t>(i))});
      update.anchors[bitcoin::compute_txid(t)] = {block(100), 1'700'000'000};
      update.transactions.push_back(std::move(t));
    }
    if (!values.empty()) update.last_used_index[Keychain::External] = values.size() - 1;
    auto applied = wallet_.apply_update(update);
    ASSERT_TRUE(applied) << applied.error().message;
  }

 private:
  static bitcoin::ExtendedPrivateKey derive_account(bitcoin::NetworkKind network, std::uint8_t seed_byte) {
    const bitcoin::Bytes seed(32, seed_byte);
    auto master = bitcoin::ExtendedPrivateKey::from_seed(seed);
    return std::move(*master->derive_path(
        {bitcoin::hardened(84), bitcoin::hardened(bitcoin::coin_type(network)), bitcoin::hardened(0)}));
  }

  chain::ScriptSource source(Keychain k) const {
    const bitcoin::ExtendedPublicKey branch =
        *account_->to_public().derive_child(k == Keychain::External ? 0 : 1);
    return [branch](std::uint32_t index) {
      return bitcoin::p2wpkh_script(branch.derive_child(index)->key.hash());
    };
  }

  bitcoin::NetworkKind network_;
  std::shared_ptr<bitcoin::ExtendedPrivateKey> account_;
  chain::Wallet wallet_;
  int coins_ = 0;
};

// Every input is a P2WPKH spend whose signature verifies against the BIP143
// hash of the coin it spends, and whose key hashes to that coin's script.
inline void expect_fully_signed(const bitcoin::Transaction& tx, const chain::Wallet& wallet) {
  const auto hashes = bitcoin::bip143_hashes(tx);
  for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
    const auto& in = tx.inputs[i];
    ASSERT_EQ(in.witness.size(), 2u) << "input " << i;
    auto prev = wallet.graph().get_txout(in.prevout);
    ASSERT_TRUE(prev) << "input " << i;
    auto key = bitcoin::PublicKey::from_bytes(in.witness[1]);
    ASSERT_TRUE(key) << "input " << i;
    EXPECT_EQ(bitcoin::p2wpkh_script(key->hash()), prev->script_pubkey) << "input " << i;
    const auto& sig = in.witness[0];
    ASSERT_FALSE(sig.empty());
    EXPECT_EQ(sig.back(), bitcoin::SIGHASH_ALL);
    const auto sighash =
        bitcoin::bip143_sighash_all(tx, hashes, i, bitcoin::p2wpkh_script_code(key->hash()), prev->value);
    EXPECT_TRUE(bitcoin::verify_ecdsa(*key, sighash, bitcoin::ByteView(sig).first(sig.size() - 1)))
        << "input " << i;
  }
}

// The independent signature oracle's view of a payment: every signature
// valid, every sequence 0xFFFFFFFD, the fee as claimed, exactly one output
// paying the amount to the recipient and at most one other, to the wallet's
// change keychain.
inline void expect_oracle_accepts_payment(const SignedPayment& p, const chain::Wallet& wallet,
                                          const bitcoin::Bytes& recipient, std::uint64_t amount) {
#ifdef TALVO_WITH_ORACLE
  std::vector<talvo::test::OraclePrevout> prevouts;
  for (const auto& in : p.transaction.inputs) {
    auto prev = wallet.graph().get_txout(in.prevout);
    ASSERT_TRUE(prev);
    prevouts.push_back({bitcoin::to_hex(prev->script_pubkey), prev->value});
  }
  const auto verdict =
      talvo::test::verify_with_oracle(bitcoin::to_hex(bitcoin::serialize_transaction(p.transaction)),
                                      prevouts, {{"sequence", 0xFFFFFFFDu}, {"fee", p.fee}});
  ASSERT_TRUE(verdict["ok"].get<bool>()) << verdict.dump();
  EXPECT_EQ(verdict["txid"], bitcoin::txid_to_hex(bitcoin::compute_txid(p.transaction)));
  int to_recipient = 0;
  int change = 0;
  for (const auto& out : verdict["outputs"]) {
    const auto script = *bitcoin::from_hex(out["script_hex"].get<std::string>());
    if (script == recipient && out["value"].get<std::uint64_t>() == amount) {
      ++to_recipient;
      continue;
    }
    auto owner = wallet.keychains().lookup(script);
    ASSERT_TRUE(owner) << "output to a stranger: " << out.dump();
    EXPECT_EQ(owner->keychain, chain::Keychain::Internal);
    ++change;
  }
  EXPECT_EQ(to_recipient, 1);
  EXPECT_LE(change, 1);
#else
  (void)p, (void)wallet, (void)recipient, (void)amount;
#endif
}

}  // namespace wallet::testing

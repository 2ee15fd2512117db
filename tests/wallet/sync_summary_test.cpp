/*
 * Builds a small wallet history, summarizes it and compares each balance figure and the
 * transaction count with hand-worked values. Each row gets a fresh wallet, which its history
 * function fills before the summary is taken. The backend kind and endpoint are passed in and must
 * come back unchanged.
 */
#include "wallet/sync_summary.h"

#include <gtest/gtest.h>

#include <functional>

#include "wallet/payment.h"
#include "wallet_builders.h"

namespace wallet {
namespace {

using bitcoin::NetworkKind;
using network::BackendKind;
using testing::TestWallet;

// An unconfirmed payment from someone else to receive index `index`.
void receive_unconfirmed(TestWallet& w, std::uint64_t value, std::uint32_t index) {
  // The input spends a made-up output that is not the wallet's, so the value counts as untrusted
  // pending rather than as change.
  bitcoin::Transaction t;
  t.inputs.push_back({{bitcoin::sha256(bitcoin::as_bytes("stranger")), 3}, {}, 0xFFFFFFFD, {}});
  t.outputs.push_back({value, w.script(chain::Keychain::External, index)});
  w.chain().insert_unconfirmed(t, 1'700'000'100);
}

// Zero defaults let a row name just the figures it expects to be non-zero; the rest are still
// compared.
struct Figures {
  std::uint64_t confirmed = 0;
  std::uint64_t trusted_pending = 0;
  std::uint64_t untrusted_pending = 0;
  std::uint64_t immature = 0;
  std::uint64_t total = 0;
  std::size_t tx_count = 0;
};

TEST(SyncSummary, Cases) {
  const struct {
    const char* name;
    std::function<void(TestWallet&)> history;
    Figures expected;
  } cases[] = {
      {"a wallet that never received anything", [](TestWallet&) {}, {}},
      {"one confirmed and one unconfirmed payment from others",
       [](TestWallet& w) {
         w.receive_confirmed({70'000});
         receive_unconfirmed(w, 30'000, 1);
       },
       {.confirmed = 70'000, .untrusted_pending = 30'000, .total = 100'000, .tx_count = 2}},
      {"a recorded payment: its change is trusted pending",
       [](TestWallet& w) {
         w.receive_confirmed({70'000});
         auto p = build_signed_payment(w.chain(), w.keys(), "tb1qcrh3yqn4nlleplcez2yndq2ry8h9ncg3qh7n54",
                                       20'000, 1, {.random = testing::seeded_random(1)});
         // A failed ASSERT leaves only this lambda; the figures below are still compared for the
         // row.
         ASSERT_TRUE(p);
         ASSERT_EQ(p->fee, 42u + 68u + 31u);  // base, one input, change output at 1 sat/vB
         // Recording spends the sole confirmed coin, so confirmed drops to 0 and the change,
         // 70'000 - 20'000 - 141 = 49'859, is all that remains. The receipt and the payment make
         // two transactions.
         record_payment(w.chain(), p->transaction, 1'700'000'200);
       },
       {.trusted_pending = 70'000 - 20'000 - 141, .total = 70'000 - 20'000 - 141, .tx_count = 2}},
  };
  for (const auto& c : cases) {
    TestWallet w(NetworkKind::Signet);
    c.history(w);
    const SyncSummary s =
        summarize_wallet(w.chain(), BackendKind::Esplora, "https://mempool.example/signet/api");
    EXPECT_EQ(s.kind, BackendKind::Esplora) << c.name;
    EXPECT_EQ(s.endpoint, "https://mempool.example/signet/api") << c.name;
    EXPECT_EQ(s.confirmed, c.expected.confirmed) << c.name;
    EXPECT_EQ(s.trusted_pending, c.expected.trusted_pending) << c.name;
    EXPECT_EQ(s.untrusted_pending, c.expected.untrusted_pending) << c.name;
    EXPECT_EQ(s.immature, c.expected.immature) << c.name;
    EXPECT_EQ(s.total, c.expected.total) << c.name;
    EXPECT_EQ(s.tx_count, c.expected.tx_count) << c.name;
  }
}

}  // namespace
}  // namespace wallet

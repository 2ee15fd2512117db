// Taking a server's answer: the wallet applies the update within the
// attempt's limits and the summary names the backend and keeps its fee
// estimates; a stopped or refused apply changes nothing.
#include "wallet/sync.h"

#include <gtest/gtest.h>

#include "chain/genesis.h"
#include "wallet_builders.h"

namespace wallet {
namespace {

using bitcoin::NetworkKind;
using testing::block;
using testing::TestWallet;

// A payment of `value` to receive index 0, as a scan brings it.
network::BackendAnswer answer_paying(TestWallet& w, std::uint64_t value, bool confirmed) {
  network::BackendAnswer answer;
  answer.kind = network::BackendKind::Esplora;
  answer.endpoint = "https://esplora.example/signet/api";
  answer.update.chain =
      *chain::CheckPoint::from_blocks({chain::genesis_block(w.network()), block(100), block(150)});
  bitcoin::Transaction t;
  t.inputs.push_back({{bitcoin::sha256(bitcoin::as_bytes("payer")), 0}, {}, bitcoin::SEQUENCE_FINAL, {}});
  t.outputs.push_back({value, w.script(chain::Keychain::External, 0)});
  if (confirmed)
    answer.update.anchors[bitcoin::compute_txid(t)] = {block(100), 1'700'000'000};
  else
    answer.update.seen_times[bitcoin::compute_txid(t)] = 1'700'000'000;
  answer.update.transactions.push_back(std::move(t));
  answer.update.last_used_index[chain::Keychain::External] = 0;
  answer.fee_estimates.sat_per_vb = {12, 7, std::nullopt};
  answer.stop = [] { return talvo::Result<void>{}; };
  return answer;
}

TEST(ApplyAndSummarize, TheAnswerTakenNamesItsBackendAndKeepsItsFeeEstimates) {
  TestWallet w(NetworkKind::Signet);
  const network::BackendAnswer answer = answer_paying(w, 40'000, /*confirmed=*/true);
  auto summary = apply_and_summarize(w.chain(), answer);
  ASSERT_TRUE(summary) << summary.error().message;
  EXPECT_EQ(summary->kind, network::BackendKind::Esplora);
  EXPECT_EQ(summary->endpoint, "https://esplora.example/signet/api");
  EXPECT_EQ(summary->confirmed, 40'000u);
  EXPECT_EQ(summary->total, 40'000u);
  EXPECT_EQ(summary->tx_count, 1u);
  EXPECT_EQ(summary->fee_estimates.sat_per_vb, answer.fee_estimates.sat_per_vb);
  EXPECT_EQ(w.chain().tip_height(), 150u);
}

// The wallet looks at the stop check while it orders unconfirmed payments.
TEST(ApplyAndSummarize, AnApplyStoppedByTheAttemptsLimitsChangesNothing) {
  TestWallet w(NetworkKind::Signet);
  network::BackendAnswer answer = answer_paying(w, 40'000, /*confirmed=*/false);
  int looks = 0;
  answer.stop = [&looks]() -> talvo::Result<void> {
    ++looks;
    return talvo::fail(std::string(network::DEADLINE_PASSED));
  };
  auto summary = apply_and_summarize(w.chain(), answer);
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().message, network::DEADLINE_PASSED);
  EXPECT_GE(looks, 1);
  EXPECT_EQ(w.chain().tip_height(), 0u);
  EXPECT_EQ(w.chain().balance().total(), 0u);
}

TEST(ApplyAndSummarize, ARefusedUpdateFailsWithTheWalletsReason) {
  TestWallet w(NetworkKind::Signet);
  network::BackendAnswer answer = answer_paying(w, 40'000, /*confirmed=*/true);
  answer.update.last_used_index[chain::Keychain::Internal] = 5;  // nothing pays to it
  auto summary = apply_and_summarize(w.chain(), answer);
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().message, "update names change index 5 as used, but no transaction pays to it");
  EXPECT_EQ(w.chain().tip_height(), 0u);
}

}  // namespace
}  // namespace wallet

// "Send everything": the largest payable amount, and that paying it spends
// every spendable coin with no change while one satoshi more cannot be paid.
#include "wallet/send_max.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/address.h"
#include "wallet/amounts.h"
#include "wallet/payment.h"
#include "wallet_builders.h"

namespace wallet {
namespace {

using bitcoin::NetworkKind;
using testing::seeded_random;
using testing::TestWallet;

// The script here is 22 bytes, so its output takes 8 + 1 + 22 = 31 vB and the transaction without
// inputs 41.5, counted as 42. The 34-byte taproot script adds 12 vB more, which gives 54.
const char* SIGNET_P2WPKH = "tb1qcrh3yqn4nlleplcez2yndq2ry8h9ncg3qh7n54";
// BIP350's testnet pay-to-taproot example: a 34-byte output script.
const char* SIGNET_P2TR = "tb1pqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesf3hn0c";

// Fees by hand: a P2WPKH input is 68 vB; the transaction without inputs is
// 42 vB with a P2WPKH payment output and 54 vB with a 34-byte script.
TEST(SendMax, SpendsEveryCoinWithNoChangeAndNotOneSatMore) {
  const struct {
    const char* name;
    // Confirmed before the call. A coin that is expected to stay must come last, because the final
    // balance check reads it with back().
    std::vector<std::uint64_t> coins;
    std::uint64_t rate;
    const char* typed_recipient;  // at the time MAX is pressed
    const char* paid_to;          // the payment afterwards
    std::uint64_t max;
    std::size_t coins_spent;
  } cases[] = {
      {"one coin", {100'000}, 1, SIGNET_P2WPKH, SIGNET_P2WPKH, 100'000 - 68 - 42, 1},
      {"two coins at 2 sat/vB", {60'000, 40'000}, 2, SIGNET_P2WPKH, SIGNET_P2WPKH, 100'000 - 2 * 136 - 84, 2},
      {"a larger output costs more", {100'000}, 1, SIGNET_P2TR, SIGNET_P2TR, 100'000 - 68 - 54, 1},
      {"a coin worth less than its input fee stays",
       {100'000, 500},
       10,
       SIGNET_P2WPKH,
       SIGNET_P2WPKH,
       100'000 - 680 - 420,
       1},
      {"no address yet: counted as the largest output, payable to a smaller one",
       {100'000},
       1,
       "",
       SIGNET_P2WPKH,
       100'000 - 68 - 54,
       1},
      {"an address of the other network counts as none",
       {100'000},
       1,
       "bc1qvyq0cc6rahyvsazfdje0twl7ez82ndmuac2lhv",
       SIGNET_P2TR,
       100'000 - 68 - 54,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestWallet w(NetworkKind::Signet);
    w.receive_confirmed(c.coins);
    // The wallet's own network decides whether the typed text is an address. With nothing usable,
    // 54 vB is reserved instead of 42, so the one-coin row gives 99'878 rather than 99'890.
    auto max = max_payable_amount(w.chain(), c.typed_recipient, c.rate);
    ASSERT_TRUE(max) << max.error().message;
    EXPECT_EQ(*max, c.max);

    // For the output it was counted with, one satoshi more is too much.
    if (std::string_view(c.paid_to) == SIGNET_P2TR || std::string_view(c.paid_to) == c.typed_recipient) {
      // Skipped when no address was typed and a P2WPKH output is paid later: that output is 12 vB
      // smaller than the one reserved, so a satoshi more could still be paid.
      auto more = build_signed_payment(w.chain(), w.keys(), c.paid_to, *max + 1, c.rate, {seeded_random(1)});
      ASSERT_FALSE(more);
      EXPECT_TRUE(more.error().message.starts_with("Insufficient funds")) << more.error().message;
    }

    auto p = build_signed_payment(w.chain(), w.keys(), c.paid_to, *max, c.rate, {seeded_random(1)});
    ASSERT_TRUE(p) << p.error().message;
    // Must stop the case here on failure, since the next line indexes the only output. A second
    // output would be change.
    ASSERT_EQ(p->transaction.outputs.size(), 1u) << "no change";
    EXPECT_EQ(p->transaction.outputs[0].value, *max);
    EXPECT_EQ(p->transaction.inputs.size(), c.coins_spent);
    // At least, not equal: when the maximum was counted for a 54 vB base and a 42 vB one is paid,
    // the 12 sat difference has no change output to go to and ends up in the fee.
    EXPECT_GE(p->fee, c.rate * bitcoin::transaction_vsize(p->transaction));
    const auto recipient = *bitcoin::parse_address(c.paid_to, NetworkKind::Signet);
    testing::expect_oracle_accepts_payment(*p, w.chain(), recipient, *max);

    record_payment(w.chain(), p->transaction, 1);
    // At 10 sat/vB an input costs 680 sat, so spending the 500 sat coin would lower the payable
    // amount. It stays in the wallet and is the whole balance left.
    const std::uint64_t left_behind = c.coins_spent == c.coins.size() ? 0 : c.coins.back();
    EXPECT_EQ(w.chain().balance().total(), left_behind);
  }
}

TEST(SendMax, Refusals) {
  TestWallet funded(NetworkKind::Signet);
  funded.receive_confirmed({100'000});
  TestWallet small(NetworkKind::Signet);
  small.receive_confirmed({500});
  TestWallet empty(NetworkKind::Signet);
  // With one P2WPKH input the 500 sat coin at 2 sat/vB leaves 500 - 136 - 84 = 280, under the 294
  // sat limit. The empty wallet must report 0 left, although the fee exceeds its balance: an
  // unsigned subtraction would wrap to a huge amount.
  const struct {
    const char* name;
    TestWallet* wallet;
    std::uint64_t rate;
    std::string error;
  } cases[] = {
      {"fee rate 0", &funded, 0, "fee rate must be at least 1 sat/vB"},
      {"fee rate beyond 64 bits once multiplied", &funded, 73'786'976'294'838'207,
       "fee rate is outside the supported range"},
      {"nothing to spend", &empty, 1,
       "Insufficient funds: 0 sat available, 0 sat left after the fee, below the dust limit of 294 sat"},
      {"what is left would be dust", &small, 2,
       "Insufficient funds: 500 sat available, 280 sat left after the fee, below the dust limit of 294 sat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto max = max_payable_amount(c.wallet->chain(), SIGNET_P2WPKH, c.rate);
    ASSERT_FALSE(max);
    EXPECT_EQ(max.error().message, c.error);
  }
}

TEST(SendMax, AmountTextReadsBackToTheSameSatoshis) {
  // Trailing zeros and a bare decimal point are dropped: 99'890 sat is 0.00099890 and prints as
  // 0.0009989. One satoshi below the maximum needs 16 significant digits, so rounding on either
  // way would show.
  const struct {
    std::uint64_t sats;
    const char* text;
  } cases[] = {
      {1, "0.00000001"},
      {99'890, "0.0009989"},
      {100'000'000, "1"},
      {150'000'000, "1.5"},
      {12'345'678, "0.12345678"},
      {MAX_MONEY_SATS, "21000000"},
      {MAX_MONEY_SATS - 1, "20999999.99999999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_btc_amount(c.sats), c.text);
    auto back = parse_btc_amount(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(*back, c.sats);
  }
}

}  // namespace
}  // namespace wallet

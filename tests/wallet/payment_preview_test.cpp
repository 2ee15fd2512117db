// The fee shown before signing is the fee of the payment then built: the
// preview and the builder share one coin selection, and a preview's random
// seed replayed in the builder makes the same choice.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bitcoin/address.h"
#include "wallet/payment.h"
#include "wallet_builders.h"

namespace wallet {
namespace {

using bitcoin::NetworkKind;
using testing::TestWallet;

const char* SIGNET_P2WPKH = "tb1qcrh3yqn4nlleplcez2yndq2ry8h9ncg3qh7n54";

std::array<std::uint8_t, 32> seed_of(std::uint8_t n) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(n);
  return seed;
}

TEST(PaymentPreview, BuiltPaymentPaysTheFeeThePreviewShowed) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> coins;
    std::uint64_t amount;
    std::uint64_t rate;
  } cases[] = {
      {"one coin, change back", {1'000'000}, 250'000, 3},
      {"exact coin, no change", {50'000 + 110 + 68}, 50'000, 1},
      // No set lands without change: a random draw decides, and the fee
      // depends on how many coins it takes.
      {"random draw over coins of every size", {20'000, 50'000, 90'000, 130'000, 300'000}, 120'000, 5},
      {"many small coins", std::vector<std::uint64_t>(40, 10'000), 300'000, 2},
  };
  for (const auto& c : cases) {
    std::set<std::uint64_t> fees;
    for (std::uint8_t n = 1; n <= 8; ++n) {
      TestWallet w(NetworkKind::Signet);
      w.receive_confirmed(c.coins);
      const chain::Wallet& before = w.chain();
      auto preview =
          preview_payment_fee(before, SIGNET_P2WPKH, c.amount, c.rate, seeded_random_source(seed_of(n)));
      ASSERT_TRUE(preview) << c.name << ": " << preview.error().message;
      auto paid = build_signed_payment(w.chain(), w.keys(), SIGNET_P2WPKH, c.amount, c.rate,
                                       {.random = seeded_random_source(seed_of(n))});
      ASSERT_TRUE(paid) << c.name << ": " << paid.error().message;
      EXPECT_EQ(paid->fee, *preview) << c.name << ", seed " << int(n);
      if (n == 1)  // the independent check of one payment per case; the rest differ only in the draw
        testing::expect_oracle_accepts_payment(
            *paid, w.chain(), *bitcoin::parse_address(SIGNET_P2WPKH, NetworkKind::Signet), c.amount);
      fees.insert(*preview);
    }
    if (std::string(c.name).starts_with("random draw")) {
      EXPECT_GT(fees.size(), 1u) << "the seed never changed the choice, so this case shows nothing";
    }
  }
}

TEST(PaymentPreview, RefusesWhatTheBuilderRefuses) {
  const struct {
    const char* name;
    std::string recipient;
    std::uint64_t amount;
    std::uint64_t rate;
  } cases[] = {
      {"no address", "", 50'000, 5},
      {"address of another network", "bc1qvyq0cc6rahyvsazfdje0twl7ez82ndmuac2lhv", 50'000, 5},
      {"zero amount", SIGNET_P2WPKH, 0, 5},
      {"zero fee rate", SIGNET_P2WPKH, 50'000, 0},
      {"dust", SIGNET_P2WPKH, 200, 5},
      {"more than the coins", SIGNET_P2WPKH, 200'000'000, 5},
      {"rate above the guard", SIGNET_P2WPKH, 50'000, 25'001},
  };
  for (const auto& c : cases) {
    TestWallet w(NetworkKind::Signet);
    w.receive_confirmed({100'000'000});
    auto preview =
        preview_payment_fee(w.chain(), c.recipient, c.amount, c.rate, seeded_random_source(seed_of(1)));
    auto paid = build_signed_payment(w.chain(), w.keys(), c.recipient, c.amount, c.rate,
                                     {.random = seeded_random_source(seed_of(1))});
    ASSERT_FALSE(preview) << c.name;
    ASSERT_FALSE(paid) << c.name;
    EXPECT_EQ(preview.error().message, paid.error().message) << c.name;
  }
}

// At the guard itself a fee the preview shows is one the payment pays.
TEST(PaymentPreview, AtTheFeeGuardThePreviewAndThePaymentAgree) {
  for (const std::uint64_t amount : {50'000ull, 99'000'000ull}) {
    TestWallet w(NetworkKind::Signet);
    w.receive_confirmed({100'000'000});
    auto preview =
        preview_payment_fee(w.chain(), SIGNET_P2WPKH, amount, 25'000, seeded_random_source(seed_of(1)));
    auto paid = build_signed_payment(w.chain(), w.keys(), SIGNET_P2WPKH, amount, 25'000,
                                     {.random = seeded_random_source(seed_of(1))});
    ASSERT_EQ(preview.has_value(), paid.has_value()) << amount;
    if (preview)
      EXPECT_EQ(paid->fee, *preview) << amount;
    else
      EXPECT_EQ(preview.error().message, paid.error().message) << amount;
  }
}

TEST(PaymentPreview, SeededSourceReplaysItsDrawsAndSeedsDiffer) {
  auto a = seeded_random_source(seed_of(1));
  auto b = seeded_random_source(seed_of(1));
  auto c = seeded_random_source(seed_of(2));
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t x = a();
    EXPECT_EQ(x, b());
    EXPECT_NE(x, c());
    seen.insert(x);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace wallet

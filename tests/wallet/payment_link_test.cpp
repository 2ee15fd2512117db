// Payment links as pasted or read from QR codes: what is taken, what is
// ignored, and what refuses the whole link.
#include "wallet/payment_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "wallet/amounts.h"

namespace wallet {
namespace {

constexpr const char* SIGNET = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";

TEST(PaymentLink, TakesTheAddressAndTheAmount) {
  const struct {
    const char* link;
    std::string address;
    std::optional<std::uint64_t> amount;
  } cases[] = {
      {"bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx", SIGNET, std::nullopt},
      {"bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?amount=0.001", SIGNET, 100'000},
      // As QR codes carry it: scheme and bech32 address in upper case.
      {"BITCOIN:TB1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KXPJZSX?amount=1", SIGNET, 100'000'000},
      {"  bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?label=Shop&message=Order%2042&amount=0.5\n",
       SIGNET, 50'000'000},
      {"bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?AMOUNT=0.00000001&&unknown=1", SIGNET, 1},
      // A base58 address keeps its case; the payment's own check judges it.
      {"bitcoin:1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2?amount=20.3", "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2",
       2'030'000'000},
  };
  for (const auto& c : cases) {
    auto link = parse_payment_link(c.link);
    ASSERT_TRUE(link) << c.link << ": " << link.error().message;
    EXPECT_EQ(link->address, c.address) << c.link;
    EXPECT_EQ(link->amount, c.amount) << c.link;
    EXPECT_TRUE(is_payment_link(c.link)) << c.link;
  }
}

TEST(PaymentLink, RefusesWhatItCannotHonour) {
  const struct {
    const char* link;
    std::string error;
  } cases[] = {
      {"bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?req-somethingnew=1",
       "payment link requires \"somethingnew\", which this wallet does not support"},
      {"bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?amount=0.001&REQ-pay=x",
       "payment link requires \"pay\", which this wallet does not support"},
      {"bitcoin:?amount=1", "payment link names no address"},
      {"bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx?amount=1&amount=2",
       "payment link names the amount twice"},
      {"tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx", "a payment link starts with bitcoin:"},
  };
  for (const auto& c : cases) {
    auto link = parse_payment_link(c.link);
    ASSERT_FALSE(link) << c.link;
    EXPECT_EQ(link.error().message, c.error) << c.link;
  }
  // An amount the amount field would refuse is refused with its reason.
  for (const char* amount : {"abc", "0", "-1", "0.000000001", "21000001"}) {
    const std::string text = std::string("bitcoin:") + SIGNET + "?amount=" + amount;
    auto link = parse_payment_link(text);
    ASSERT_FALSE(link) << text;
    EXPECT_EQ(link.error().message, "payment link amount: " + parse_btc_amount(amount).error().message)
        << text;
  }
  // A link of any length costs no more than its first 2 KiB.
  const std::string huge = std::string("bitcoin:") + SIGNET + "?label=" + std::string(1 << 20, 'x');
  auto link = parse_payment_link(huge);
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().message, "payment link is longer than 2048 characters");
}

TEST(PaymentLink, OnlyTextStartingWithTheSchemeIsALink) {
  for (const char* text : {"bitcoin:", " Bitcoin:x", "BITCOIN:?"}) EXPECT_TRUE(is_payment_link(text)) << text;
  for (const char* text : {"", "bitcoin", SIGNET, "x bitcoin:tb1q", "litecoin:ltc1q"})
    EXPECT_FALSE(is_payment_link(text)) << text;
}

// The receive window's links: upper case where a QR code's alphanumeric mode
// can hold it, the amount without trailing zeros, and read back unchanged.
TEST(PaymentLink, MadeLinksReadBackToTheAddressAndAmount) {
  const struct {
    std::string address;
    std::optional<std::uint64_t> amount;
    std::string link;
  } cases[] = {
      {SIGNET, std::nullopt, "BITCOIN:TB1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KXPJZSX"},
      {SIGNET, 100'000, "BITCOIN:TB1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KXPJZSX?amount=0.001"},
      {"bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq", 1,
       "BITCOIN:BC1QAR0SRRR7XFKVY5L643LYDNW9RE59GTZZWF5MDQ?amount=0.00000001"},
      {"bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq", MAX_MONEY_SATS,
       "BITCOIN:BC1QAR0SRRR7XFKVY5L643LYDNW9RE59GTZZWF5MDQ?amount=21000000"},
      // Base58 is case-sensitive: upper case would be another address.
      {"1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2", 2'030'000'000,
       "BITCOIN:1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2?amount=20.3"},
  };
  for (const auto& c : cases) {
    const std::string link = make_payment_link(c.address, c.amount);
    EXPECT_EQ(link, c.link);
    auto read = parse_payment_link(link);
    ASSERT_TRUE(read) << link << ": " << read.error().message;
    EXPECT_EQ(read->address, c.address) << link;
    EXPECT_EQ(read->amount, c.amount) << link;
  }
}

}  // namespace
}  // namespace wallet

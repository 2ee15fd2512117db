/*
 * Runs one table of typed texts through both parse_btc_amount and parse_fee_rate, so the places
 * where their rules differ stand side by side. An amount becomes satoshis or an exact error text,
 * while a fee rate becomes a whole number or nothing. A failed assertion on the amount ends the
 * test at that row, because the checks after it read the value or error it guards.
 */
#include "wallet/amounts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace wallet {
namespace {

// The type held in the amount cell, number or text, alone tells the loop whether the row expects
// success or a refusal.
struct ParseCase {
  const char* name;
  std::string input;
  // Amount: satoshis or the error text. Fee rate: sat/vB or nothing.
  std::variant<std::uint64_t, const char*> amount;
  // Whole numbers only: "5." and "1,5" are good amounts yet give nothing here, while one leading
  // plus is taken here and refused as an amount.
  std::optional<std::uint64_t> fee_rate;
};

constexpr const char* SHAPE = "use a positive BTC amount with no more than 8 decimals";
// Covers both ends: zero, and anything from 2,100,000,000,000,001 satoshis up that still fits 64
// bits.
constexpr const char* RANGE = "amount is outside the Bitcoin supply range";
// The satoshi count does not fit 64 bits. 184467440738 times 100,000,000 is
// 18,446,744,073,800,000,000, above the maximum of 18,446,744,073,709,551,615; one BTC less still
// fits and gets RANGE.
constexpr const char* LARGE = "amount is too large";
constexpr const char* EMPTY = "amount is empty";

// Both parsers see every input, so each row says what each makes of it.
TEST(Amounts, BothParsersOverOneTable) {
  const ParseCase cases[] = {
      {"one satoshi", "0.00000001", 1ull, std::nullopt},
      {"the supply limit", "21000000", 2'100'000'000'000'000ull, 21'000'000},
      {"one satoshi above the supply limit", "21000000.00000001", RANGE, std::nullopt},
      {"zero", "0", RANGE, std::nullopt},
      {"zero with decimals", "0.0", RANGE, std::nullopt},
      {"decimal comma", "1,5", 150'000'000ull, std::nullopt},
      {"spaces and a tab around", " \t1.5 \t", 150'000'000ull, std::nullopt},
      {"no-break and ideographic spaces around", "\u00a01.5\u3000", 150'000'000ull, std::nullopt},
      {"inner space", "1 000", SHAPE, std::nullopt},
      {"nine decimals", "1.123456789", SHAPE, std::nullopt},
      {"two full stops", "1.2.3", SHAPE, std::nullopt},
      {"comma and full stop", "1,2.3", SHAPE, std::nullopt},
      {"minus sign", "-1", SHAPE, std::nullopt},
      {"plus sign", "+1", SHAPE, 1},
      {"exponent", "1e3", SHAPE, std::nullopt},
      {"no whole part", ".5", SHAPE, std::nullopt},
      {"just a full stop", ".", SHAPE, std::nullopt},
      {"empty fraction", "5.", 500'000'000ull, std::nullopt},
      {"leading zeros", "007", 700'000'000ull, 7},
      {"non-ASCII digits", "\u0661", SHAPE, std::nullopt},
      {"fits 64 bits, beyond the supply", "184467440737", RANGE, 184'467'440'737},
      {"overflows when made satoshis", "184467440738", LARGE, 184'467'440'738},
      {"whole part beyond 64 bits", "18446744073709551616", LARGE, std::nullopt},
      {"largest 64-bit value", "18446744073709551615", LARGE, 18'446'744'073'709'551'615ull},
      {"empty", "", EMPTY, std::nullopt},
      {"only white space", " \n\t ", EMPTY, std::nullopt},
      {"fee rate five", "5", 500'000'000ull, 5},
      {"fee rate with plus", "+5", SHAPE, 5},
      {"fee rate with spaces", "  5 ", 500'000'000ull, 5},
      {"fee rate negative", "-5", SHAPE, std::nullopt},
      {"fee rate with decimals", "5.5", 550'000'000ull, std::nullopt},
      {"fee rate in words", "five", SHAPE, std::nullopt},
      {"lone plus", "+", SHAPE, std::nullopt},
      {"two pluses", "++5", SHAPE, std::nullopt},
  };
  for (const auto& c : cases) {
    auto amount = parse_btc_amount(c.input);
    if (std::holds_alternative<std::uint64_t>(c.amount)) {
      ASSERT_TRUE(amount) << c.name << ": " << amount.error().message;
      EXPECT_EQ(*amount, std::get<std::uint64_t>(c.amount)) << c.name;
    } else {
      // The value is read only when the assertion fails, which is exactly when there is one.
      ASSERT_FALSE(amount) << c.name << " gave " << *amount;
      EXPECT_EQ(amount.error().message, std::get<const char*>(c.amount)) << c.name;
    }
    EXPECT_EQ(parse_fee_rate(c.input), c.fee_rate) << c.name;
  }
}

}  // namespace
}  // namespace wallet

/*
 * Checks the JSON text kept inside a vault: the exact bytes the writer produces, the variations
 * the reader accepts and the malformed or ambiguous input it refuses. The writer has one fixed
 * form, while the reader takes any member order, white space and unknown members, but no repeated
 * key. Tables drive the reader through both kinds of input. The last test makes sure that its
 * error messages do not leak the phrase.
 */
#include "wallet/vault_payload.h"

#include <gtest/gtest.h>

namespace wallet {
namespace {

using bitcoin::NetworkKind;

TEST(VaultPayload, WriterForm) {
  auto json = write_vault_payload("abandon about", NetworkKind::Signet);
  EXPECT_EQ(json.as_string_view(), R"({"mnemonic":"abandon about","network":"signet"})");
  auto escaped = write_vault_payload("a\"b\\c\n\x01", NetworkKind::Bitcoin);
  EXPECT_EQ(escaped.as_string_view(), R"({"mnemonic":"a\"b\\c\n\u0001","network":"bitcoin"})");
  // Reading the escaped text back must restore the original bytes, so writer and reader agree on
  // the escapes.
  auto back = read_vault_payload(escaped.as_string_view());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mnemonic.as_string_view(), "a\"b\\c\n\x01");
}

TEST(VaultPayload, AcceptedForms) {
  struct Case {
    const char* name;
    const char* json;
    const char* mnemonic;
    NetworkKind network;
  };
  const Case cases[] = {
      {"writer form", R"({"mnemonic":"w","network":"bitcoin"})", "w", NetworkKind::Bitcoin},
      {"reversed order", R"({"network":"signet","mnemonic":"w"})", "w", NetworkKind::Signet},
      {"white space everywhere", " \t\r\n{ \"mnemonic\" :\n\"w\" , \"network\":\"signet\" }\n ", "w",
       NetworkKind::Signet},
      {"extra members of every type",
       R"({"label":"x","mnemonic":"w","n":-1.5e+3,"a":[1,{"b":[null,true,false]}],)"
       R"("o":{},"e":[],"network":"bitcoin","z":0})",
       "w", NetworkKind::Bitcoin},
      {"escapes in the phrase", R"({"mnemonic":"\u0061b\/\ud83d\ude00","network":"bitcoin"})",
       "ab/\xf0\x9f\x98\x80", NetworkKind::Bitcoin},
      {"raw UTF-8", "{\"mnemonic\":\"\xc3\xa9\",\"network\":\"bitcoin\"}", "\xc3\xa9", NetworkKind::Bitcoin},
  };
  for (const auto& c : cases) {
    auto payload = read_vault_payload(c.json);
    ASSERT_TRUE(payload) << c.name << ": " << payload.error().message;
    EXPECT_EQ(payload->mnemonic.as_string_view(), c.mnemonic) << c.name;
    EXPECT_EQ(payload->network, c.network) << c.name;
  }
}

TEST(VaultPayload, RefusedForms) {
  struct Case {
    const char* name;
    // A std::string, because the deep nesting row is built at run time.
    std::string json;
    const char* error;  // exact text, or nullptr to check the prefix only
  };
  // Byte positions count from 0: the complete object is 36 bytes long, so the stray x is at byte
  // 36. A repeated key is refused even with an equal value or an unknown name. The 100'000 open
  // brackets must end in an error, not in a stack used up by recursion.
  const Case cases[] = {
      {"network testnet", R"({"mnemonic":"w","network":"testnet"})",
       "invalid vault payload: unknown network \"testnet\", expected \"bitcoin\" or \"signet\""},
      {"network in capitals", R"({"mnemonic":"w","network":"Bitcoin"})", nullptr},
      {"network not a string", R"({"mnemonic":"w","network":1})",
       "invalid vault payload: field \"network\" must be a string"},
      {"missing network", R"({"mnemonic":"w"})", "invalid vault payload: missing field \"network\""},
      {"missing mnemonic", R"({"network":"bitcoin"})", "invalid vault payload: missing field \"mnemonic\""},
      {"repeated mnemonic", R"({"mnemonic":"w","mnemonic":"w","network":"bitcoin"})",
       "invalid vault payload: duplicate field \"mnemonic\""},
      {"repeated network", R"({"network":"bitcoin","mnemonic":"w","network":"bitcoin"})",
       "invalid vault payload: duplicate field \"network\""},
      {"repeated unknown key", R"({"x":1,"mnemonic":"w","network":"bitcoin","x":2})",
       "invalid vault payload: duplicate field \"x\""},
      {"trailing characters", R"({"mnemonic":"w","network":"bitcoin"}x)",
       "invalid vault payload: trailing characters after the object at byte 36"},
      {"second object", R"({"mnemonic":"w","network":"bitcoin"}{})", nullptr},
      {"array", R"(["mnemonic","network"])", "invalid vault payload: expected an object at byte 0"},
      {"empty", "", "invalid vault payload: expected an object at byte 0"},
      {"empty object", "{}", "invalid vault payload: missing field \"mnemonic\""},
      {"trailing comma", R"({"mnemonic":"w","network":"bitcoin",})", nullptr},
      {"unterminated", R"({"mnemonic":"w)", nullptr},
      {"control character", "{\"mnemonic\":\"a\nb\",\"network\":\"bitcoin\"}", nullptr},
      {"bad escape", R"({"mnemonic":"\x","network":"bitcoin"})", nullptr},
      {"lone surrogate", R"({"mnemonic":"\ud800","network":"bitcoin"})", nullptr},
      {"invalid UTF-8", "{\"mnemonic\":\"\xff\",\"network\":\"bitcoin\"}", nullptr},
      {"single quotes", "{'mnemonic':'w','network':'bitcoin'}", nullptr},
      {"leading zero", R"({"n":01,"mnemonic":"w","network":"bitcoin"})", nullptr},
      {"bare word", R"({"n":nope,"mnemonic":"w","network":"bitcoin"})", nullptr},
      {"deep nesting", "{\"n\":" + std::string(100000, '[') + "}", nullptr},
  };
  for (const auto& c : cases) {
    auto payload = read_vault_payload(c.json);
    ASSERT_FALSE(payload) << c.name;
    // Rows without an exact text still require the common prefix, which shows that the refusal is
    // reported as a payload error.
    if (c.error != nullptr) {
      EXPECT_EQ(payload.error().message, c.error) << c.name;
    } else {
      EXPECT_TRUE(payload.error().message.starts_with("invalid vault payload: "))
          << c.name << ": " << payload.error().message;
    }
  }
}

// Error texts never carry the phrase.
TEST(VaultPayload, ErrorsDoNotQuoteThePhrase) {
  // The unknown network error quotes the value it refuses, so this checks that the phrase beside
  // it is not quoted too.
  auto payload = read_vault_payload(R"({"mnemonic":"secret words here","network":"x"})");
  ASSERT_FALSE(payload);
  EXPECT_EQ(payload.error().message.find("secret"), std::string::npos);
  // The comma after the phrase is missing, so parsing fails right behind it, where an error that
  // showed nearby text would reveal it.
  auto broken = read_vault_payload(R"({"mnemonic":"secret words here" "network":"bitcoin"})");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace wallet

/*
 * Exercises vault files on disk: creating, opening, refusing damaged or foreign ones, and never
 * replacing an existing entry. The images are laid out as an 8-byte magic, a 16-byte salt, a
 * 24-byte nonce and the ciphertext with its 16-byte tag, and the tests cut, flip and compare bytes
 * at those offsets. Some tests go through create_vault and open_vault; others seal a payload or
 * write raw bytes themselves to reach cases that create_vault would not produce. Each test works
 * in its own folder, and the last one exchanges vaults with a separate Python implementation.
 */
#include "wallet/vault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/file_io.h"
#include "system_texts.h"
#include "wallet/lifecycle.h"
#include "wallet/vault_payload.h"

namespace wallet {
namespace {

namespace fs = std::filesystem;
using bitcoin::Bytes;
using bitcoin::NetworkKind;

// Twelve words with a valid checksum. The last word carries it, so replacing "about" with a
// twelfth "abandon" makes the phrase invalid, which a later test uses.
constexpr std::string_view phrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";
constexpr std::string_view password = "correct horse";
// One text for both causes: a failed tag cannot tell a wrong key from changed bytes.
constexpr const char* damaged = "wrong password or damaged wallet file";

// A fresh folder per test under the build tree, removed afterwards.
class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep tests that run in parallel processes out of each other's
    // folders.
    folder_ = fs::path(TALVO_BINARY_DIR) / "test-tmp" /
              (std::string("vault-") + info->name() + "-" + std::to_string(platform::current_process_id()));
    // Process ids are reused, so a run that died before TearDown may have left a folder with this
    // name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // SetUp does not make the "data" folder, so create_vault has to create it on first use.
  fs::path vault_path() const { return folder_ / "data" / "talvo.wallet"; }

  static void write_file(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static Bytes read_file(const fs::path& path) { return *platform::read_whole_file(path, 1 << 20); }

  // A vault whose payload is exactly `json`.
  fs::path vault_with_payload(std::string_view json) {
    // Seals the text directly, without the phrase check in create_vault, so that open_vault can be
    // given payloads with missing fields, unknown networks or bad phrases. The counter gives every
    // call in a test its own file.
    auto image = seal_vault(bitcoin::as_bytes(json), password);
    EXPECT_TRUE(image);
    fs::path path = folder_ / ("payload-" + std::to_string(counter_++) + ".wallet");
    write_file(path, *image);
    return path;
  }

  // Returns a marker when the vault opens, so an unexpected success shows up as a readable
  // mismatch and an expected one can be compared in the same way.
  static std::string open_error(const fs::path& path, std::string_view pw = password) {
    auto wallet = open_vault(path, pw);
    return wallet ? std::string("<opened>") : wallet.error().message;
  }

  fs::path folder_;
  int counter_ = 0;
};

TEST_F(VaultTest, CreateThenOpen) {
  ASSERT_TRUE(create_vault(vault_path(), phrase, password, NetworkKind::Signet));
  Bytes image = read_file(vault_path());
  std::string expected_json = R"({"mnemonic":")" + std::string(phrase) + R"(","network":"signet"})";
  // The vault adds 8 + 16 + 24 + 16 = 64 bytes and the cipher keeps the payload's length: 127
  // bytes of JSON make a file of 191.
  EXPECT_EQ(image.size(), 64 + expected_json.size());
  EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "TALVOW03");

  auto wallet = open_vault(vault_path(), password);
  ASSERT_TRUE(wallet) << wallet.error().message;
  EXPECT_EQ(wallet->network, NetworkKind::Signet);
  EXPECT_TRUE(reveal_first_addresses(*wallet).receive.starts_with("tb1q"));
  // No temporary file is left behind.
  int entries = 0;
  // Counts everything in the folder, so a leftover under whatever name is noticed.
  for (const auto& entry : fs::directory_iterator(vault_path().parent_path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(VaultTest, ShortAndForeignFiles) {
  // One byte less than an empty payload would need. The magic is right, so the length is the only
  // reason to refuse it.
  Bytes short_file(63, 0);
  std::copy_n("TALVOW03", 8, short_file.begin());
  write_file(folder_ / "63", short_file);
  EXPECT_EQ(open_error(folder_ / "63"), "wallet file is too short");

  // Exactly the smallest possible size: it passes the length and magic checks and fails at the
  // tag.
  Bytes minimal(64, 0x5a);
  std::copy_n("TALVOW03", 8, minimal.begin());
  write_file(folder_ / "64", minimal);
  EXPECT_EQ(open_error(folder_ / "64"), damaged);

  // Long enough to pass the length check, so the other magic decides the message.
  Bytes no_magic(200, 0);
  std::copy_n("TALVOW02", 8, no_magic.begin());
  write_file(folder_ / "old", no_magic);
  EXPECT_EQ(open_error(folder_ / "old"), "not a TALVO WALLET v0.1 Build 3 vault");

  EXPECT_EQ(open_error(folder_ / "missing"), talvo::test::missing_file_text());
  // The system's wording for reading a folder varies, so only the closing bracket of the message
  // is checked.
  EXPECT_TRUE(open_error(folder_).ends_with(")")) << open_error(folder_);  // a folder
}

// Past the size cap the file is not read at all, and says what any other
// damaged vault says; at the cap it is read and fails its tag.
TEST_F(VaultTest, OversizedFileIsDamaged) {
  for (std::size_t size : {VAULT_MAX_SIZE, VAULT_MAX_SIZE + 1, VAULT_MAX_SIZE * 4}) {
    Bytes image(size, 0x5a);
    // With the right magic the file cannot be refused as foreign, which would hide the result of
    // the size check.
    std::copy_n("TALVOW03", 8, image.begin());
    write_file(folder_ / "big", image);
    EXPECT_EQ(open_error(folder_ / "big"), damaged) << size << " bytes";
  }
}

TEST_F(VaultTest, FirstByteChanged) {
  ASSERT_TRUE(create_vault(vault_path(), phrase, password, NetworkKind::Bitcoin));
  Bytes image = read_file(vault_path());
  // Turns 'T' (0x54) into 'U' (0x55). A changed magic is reported as a foreign file, not as
  // damage.
  image[0] ^= 0x01;
  write_file(folder_ / "changed", image);
  EXPECT_EQ(open_error(folder_ / "changed"), "not a TALVO WALLET v0.1 Build 3 vault");
}

TEST_F(VaultTest, WrongPassword) {
  ASSERT_TRUE(create_vault(vault_path(), phrase, password, NetworkKind::Bitcoin));
  // Differs from the real password in its last letter only.
  EXPECT_EQ(open_error(vault_path(), "correct horsf"), damaged);
}

// Every byte after the magic is covered by the tag or feeds the key. Every
// byte from the nonce on is checked against the cipher with the one key the
// salt gives (a derivation takes 64 MiB and a good fraction of a second);
// salt bytes, which change the key, and a spread of the others go through
// open_vault itself.
TEST_F(VaultTest, EverySingleByteFromOffset8Flipped) {
  ASSERT_TRUE(create_vault(vault_path(), phrase, password, NetworkKind::Bitcoin));
  const Bytes image = read_file(vault_path());
  const std::size_t size = image.size();
  // Bytes 8 to 23 are the salt. Deriving the key once here keeps the loop below fast.
  auto key = derive_vault_key(password, std::span(image).subspan(8, 16));
  ASSERT_TRUE(key);
  // The untouched image must decrypt with this key; otherwise every refusal in the loop would pass
  // for the wrong reason.
  ASSERT_TRUE(decrypt_vault_image(image, *key));

  std::vector<std::size_t> through_open_vault;
  // The first, a middle and the last byte of the salt and of the nonce, the first ciphertext byte,
  // the middle of the file, the last ciphertext byte (size - 17), and the first and last tag
  // bytes.
  for (std::size_t i : {std::size_t{8}, std::size_t{15}, std::size_t{23}, std::size_t{24}, std::size_t{36},
                        std::size_t{47}, std::size_t{48}, size / 2, size - 17, size - 16, size - 1})
    through_open_vault.push_back(i);

  for (std::size_t i = 8; i < size; ++i) {
    Bytes changed = image;
    changed[i] ^= 0x80;
    // The salt is left out because the key is already derived: a changed salt takes effect through
    // the key that open_vault derives from it.
    if (i >= 24) {
      EXPECT_FALSE(decrypt_vault_image(changed, *key)) << "byte " << i;
    }
    if (std::find(through_open_vault.begin(), through_open_vault.end(), i) != through_open_vault.end()) {
      fs::path path = folder_ / ("flip-" + std::to_string(i));
      write_file(path, changed);
      EXPECT_EQ(open_error(path), damaged) << "byte " << i;
    }
  }
}

TEST_F(VaultTest, PayloadWithExtraKeyOpens) {
  // Unknown members must not keep a vault from opening, here a string ahead of the phrase and an
  // array at the end.
  auto path = vault_with_payload(R"({"label":"savings","mnemonic":")" + std::string(phrase) +
                                 R"(","network":"signet","v":[1,2]})");
  auto wallet = open_vault(path, password);
  ASSERT_TRUE(wallet) << wallet.error().message;
  EXPECT_EQ(wallet->network, NetworkKind::Signet);
}

TEST_F(VaultTest, PayloadErrorsComeFromTheReader) {
  struct Case {
    const char* name;
    std::string json;
    const char* error;
  };
  // A complete mnemonic member with a valid phrase, so each row that uses it fails only for the
  // fault it adds. The last row has its own phrase of known words with a bad checksum; its error
  // has no payload prefix because the JSON itself is well formed.
  const std::string m = R"("mnemonic":")" + std::string(phrase) + "\"";
  const Case cases[] = {
      {"testnet", "{" + m + R"(,"network":"testnet"})",
       "invalid vault payload: unknown network \"testnet\", expected \"bitcoin\" or \"signet\""},
      {"missing network", "{" + m + "}", "invalid vault payload: missing field \"network\""},
      {"repeated key", "{" + m + "," + m + R"(,"network":"bitcoin"})",
       "invalid vault payload: duplicate field \"mnemonic\""},
      {"invalid phrase",
       R"({"mnemonic":"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon","network":"bitcoin"})",
       "the mnemonic has an invalid checksum"},
  };
  for (const auto& c : cases) EXPECT_EQ(open_error(vault_with_payload(c.json)), c.error) << c.name;
}

TEST_F(VaultTest, ExistingEntryIsLeftAlone) {
  fs::create_directories(vault_path().parent_path());
  // Four bytes that are no vault: whatever holds the name blocks creation, and its content must
  // survive.
  write_file(vault_path(), Bytes{'k', 'e', 'e', 'p'});
  EXPECT_EQ(create_vault(vault_path(), phrase, password, NetworkKind::Bitcoin).error().message,
            "wallet file already exists");
  EXPECT_EQ(read_file(vault_path()), (Bytes{'k', 'e', 'e', 'p'}));

  // A folder at the vault's name counts as an existing entry too.
  fs::path folder = folder_ / "as-folder" / "talvo.wallet";
  fs::create_directories(folder);
  EXPECT_EQ(create_vault(folder, phrase, password, NetworkKind::Bitcoin).error().message,
            "wallet file already exists");
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(VaultTest, MissingDataFolderIsCreated) {
  fs::path deep = folder_ / "a" / "b" / "data" / "talvo.wallet";
  // Three levels, a/b/data, are missing, so creating just the direct parent would not be enough.
  ASSERT_TRUE(create_vault(deep, phrase, password, NetworkKind::Bitcoin));
  EXPECT_TRUE(fs::is_regular_file(deep));
}

// Temporary files of attempts that died never block a new vault; old ones
// (and links at such names) are removed, a young one may be another writer's
// and stays.
TEST_F(VaultTest, LeftoverTemporaryFilesAreRemovedWhenOld) {
  const fs::path data = folder_ / "data";
  fs::create_directories(data);
  const fs::path old_pid_name = data / ("talvo.tmp-" + std::to_string(platform::current_process_id()));
  const fs::path old_random = data / "talvo.tmp-0123456789abcdef";
  const fs::path young = data / "talvo.tmp-fedcba9876543210";
  const fs::path link = data / "talvo.tmp-link";
  const fs::path other = data / "donation.tmp-0123456789abcdef";
  for (const fs::path& path : {old_pid_name, old_random, young, other}) write_file(path, Bytes{1, 2, 3});
#ifndef _WIN32
  // The target does not exist, so the link dangles. It is not given an old time below, yet it must
  // still go.
  fs::create_symlink(folder_ / "elsewhere", link);
#endif
  const auto long_ago =
      fs::file_time_type::clock::now() - platform::STALE_TEMPORARY_AGE - std::chrono::seconds(5);
  // Has to follow the writes, which set the current time. The young file keeps it and therefore
  // stays.
  for (const fs::path& path : {old_pid_name, old_random, other}) fs::last_write_time(path, long_ago);

  ASSERT_TRUE(create_vault(vault_path(), phrase, password, NetworkKind::Bitcoin));
  EXPECT_FALSE(fs::exists(old_pid_name));
  EXPECT_FALSE(fs::exists(old_random));
  // Looks at the link itself: exists(link) would follow it to the missing target and return false
  // even if the link were still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_TRUE(fs::exists(other));  // another file's temporaries are not ours
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(data)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Sorted first, because a directory is listed in no particular order.
  EXPECT_EQ(names, (std::vector<std::string>{"donation.tmp-0123456789abcdef", "talvo.tmp-fedcba9876543210",
                                             "talvo.wallet"}));
}

// The restore dialog and a create job may both write the vault at once: one
// wins, the other is told the wallet exists, and the winner's vault stays
// whole. Both pass the first existence check (the key derivation that follows
// takes far longer than the check), so they meet at the final name.
TEST_F(VaultTest, ConcurrentCreatesLeaveExactlyOneVault) {
  constexpr std::string_view other_phrase =
      "legal winner thank year wave sausage worth useful legal winner thank yellow";
  constexpr int rounds = 2;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    // Each round needs an empty start; the previous winner's vault would make both creates fail.
    fs::remove_all(folder_ / "data");
    talvo::Result<void> first, second;
    // The two writers differ in phrase, password and network, so the file shows which of them made
    // it.
    std::thread a([&] { first = create_vault(vault_path(), phrase, "password A", NetworkKind::Bitcoin); });
    std::thread b(
        [&] { second = create_vault(vault_path(), other_phrase, "password B", NetworkKind::Signet); });
    // Both threads must have ended before the results they write are read.
    a.join();
    b.join();
    ASSERT_NE(first.has_value(), second.has_value())
        << (first ? "both succeeded" : first.error().message + " / " + second.error().message);
    const auto& loser = first ? second : first;
    EXPECT_EQ(loser.error().message, "wallet file already exists");
    // The winner's password and network must both fit, which rules out a file put together from
    // two writers.
    auto opened = open_vault(vault_path(), first ? "password A" : "password B");
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->network, first ? NetworkKind::Bitcoin : NetworkKind::Signet);
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "data")) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, 1) << "a temporary file was left";
  }
}

TEST_F(VaultTest, InvalidPhraseIsNotWritten) {
  // Both words are in the word list, so the count of 2 is what fails. No vault may appear at the
  // final name.
  auto result = create_vault(vault_path(), "abandon abandon", password, NetworkKind::Bitcoin);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "mnemonic has an invalid word count: 2");
  EXPECT_FALSE(fs::exists(vault_path()));
}

TEST_F(VaultTest, SameInputsGiveDifferentVaultsThatBothOpen) {
  fs::path first = folder_ / "one" / "talvo.wallet";
  fs::path second = folder_ / "two" / "talvo.wallet";
  ASSERT_TRUE(create_vault(first, phrase, password, NetworkKind::Bitcoin));
  ASSERT_TRUE(create_vault(second, phrase, password, NetworkKind::Bitcoin));
  Bytes a = read_file(first), b = read_file(second);
  ASSERT_EQ(a.size(), b.size());
  // Compares the half-open range [from, to) of both files. The sizes were checked as equal first,
  // so the offsets are valid in each.
  auto differs = [&](std::size_t from, std::size_t to) {
    return !std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
  };
  // A fresh salt gives another key and the nonce is fresh as well, so equal input still gives
  // different ciphertext.
  EXPECT_TRUE(differs(8, 24)) << "salt";
  EXPECT_TRUE(differs(24, 48)) << "nonce";
  EXPECT_TRUE(differs(48, a.size())) << "ciphertext";
  auto one = open_vault(first, password);
  auto two = open_vault(second, password);
  ASSERT_TRUE(one && two);
  // The phrase inside is the same, so both wallets derive the same addresses.
  EXPECT_EQ(reveal_first_addresses(*one).receive, reveal_first_addresses(*two).receive);
}

TEST_F(VaultTest, PasswordIsUsedExactlyAsTyped) {
  // Both look alike on screen but differ as bytes, c3 a9 against 65 cc 81. Trimming or Unicode
  // normalization would make one of the refusals below succeed.
  const std::string composed = "caf\xc3\xa9";     // é as one code point
  const std::string decomposed = "cafe\xcc\x81";  // e + combining acute accent
  ASSERT_TRUE(create_vault(vault_path(), phrase, composed, NetworkKind::Bitcoin));
  EXPECT_EQ(open_error(vault_path(), " " + composed), damaged);
  EXPECT_EQ(open_error(vault_path(), composed + " "), damaged);
  EXPECT_EQ(open_error(vault_path(), decomposed), damaged);
  EXPECT_EQ(open_error(vault_path(), composed), "<opened>");
}

// A second implementation of the format (Python on PyNaCl) reads our vault
// and writes one we read. It runs as a child process with pipes; the path is
// given with forward slashes, which Python reads on every system (and which
// a Linux Python started under Wine understands for this build tree).
std::string run_interop(const char* mode, const fs::path& path, std::string_view pw,
                        std::string_view input = {}) {
  talvo::test::ChildProcess python({TALVO_PYTHON3,
                                    std::string(TALVO_SOURCE_DIR) + "/tests/wallet/vault_interop.py", mode,
                                    path.generic_string(), std::string(pw)});
  python.write_all(input);
  // Closing comes before reading: a child that reads its input to the end would otherwise keep
  // waiting while this side waits for its output. The time limits keep a hung child from blocking
  // the test run.
  python.close_stdin();
  std::string output = python.read_to_end(std::chrono::seconds(120));
  const int code = python.wait(std::chrono::seconds(10));
  EXPECT_TRUE(code == 0 || code == -1) << "vault_interop.py " << mode << " ended with " << code;
  return output;
}

TEST_F(VaultTest, InteroperatesWithIndependentImplementation) {
  ASSERT_TRUE(create_vault(vault_path(), phrase, password, NetworkKind::Signet));
  // The other implementation prints the decrypted payload, which must match our writer's form byte
  // for byte.
  EXPECT_EQ(run_interop("open", vault_path(), password),
            R"({"mnemonic":")" + std::string(phrase) + R"(","network":"signet"})");

  fs::path theirs = folder_ / "theirs.wallet";
  // The payload goes in through standard input, with the network first and a space after the
  // comma, a form our writer does not produce, so the reader's tolerance is tested too.
  run_interop("seal", theirs, password,
              R"({"network":"bitcoin", "mnemonic":")" + std::string(phrase) + "\"}");
  auto wallet = open_vault(theirs, password);
  ASSERT_TRUE(wallet) << wallet.error().message;
  EXPECT_EQ(wallet->network, NetworkKind::Bitcoin);
  // The first BIP84 mainnet receive address of this well-known phrase, so derivation is checked
  // against a fixed value and not against our own output.
  EXPECT_EQ(reveal_first_addresses(*wallet).receive, "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu");
}

}  // namespace
}  // namespace wallet

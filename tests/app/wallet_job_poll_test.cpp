// Taking the wallet job's one message at the start of a frame.
#include <gtest/gtest.h>

#include <variant>

#include "app/frame.h"
#include "ui_harness.h"

namespace app {
namespace {

using testing::UiHarness;

// Puts `app` in the running-job state and returns the job's sending end.
platform::OneShotSender<WalletJobResult> start_fake_job(WalletApp& app) {
  // No thread runs behind this job, so a test decides when, or whether, its message arrives.
  auto [sender, receiver] = platform::make_one_shot_channel<WalletJobResult>();
  app.busy = true;
  app.password.assign("password1");
  app.password_confirm.assign("password1");
  app.job_receiver.emplace(std::move(receiver));
  // A structured binding is not moved implicitly on return, so the move has to be spelled out.
  return std::move(sender);
}

TEST(WalletJobPoll, NoMessageYetKeepsBusy) {
  UiHarness ui;
  // The sender must stay alive through the frame: once it is destroyed, the poll reports a job
  // that ended without a result.
  auto sender = start_fake_job(ui.app());
  ui.frame();
  EXPECT_TRUE(ui.app().busy);
  EXPECT_TRUE(ui.app().job_receiver);
  EXPECT_EQ(ui.app().password.view(), "password1");
}

TEST(WalletJobPoll, ErrorClosesWalletAndEmptiesPasswords) {
  UiHarness ui;
  // A wallet is already open, so the test can see the error close it.
  ui.app().open_wallet.emplace(testing::make_open_wallet("ELECTRUM · TOR"));
  auto sender = start_fake_job(ui.app());
  sender.send(talvo::fail("wrong password or damaged wallet file"));
  ui.frame();
  EXPECT_FALSE(ui.app().busy);
  EXPECT_FALSE(ui.app().job_receiver);
  EXPECT_FALSE(ui.app().open_wallet);
  EXPECT_TRUE(ui.app().password.empty());
  EXPECT_TRUE(ui.app().password_confirm.empty());
  // No language is set here, so the prefix comes in Russian; the job's own message is appended
  // untranslated.
  EXPECT_EQ(ui.app().status, "Ошибка: wrong password or damaged wallet file");
}

TEST(WalletJobPoll, SyncedWalletSetsNetworkAndStatus) {
  UiHarness ui;
  ui.app().language = Language::English;
  // A tick left over from an earlier backup; a result without a phrase has to clear it.
  ui.app().backup_confirmed = true;
  auto sender = start_fake_job(ui.app());
  sender.send(testing::make_open_wallet("ESPLORA · DIRECT", bitcoin::NetworkKind::Signet));
  ui.frame();
  EXPECT_FALSE(ui.app().busy);
  ASSERT_TRUE(ui.app().open_wallet);
  EXPECT_EQ(ui.app().network, bitcoin::NetworkKind::Signet);
  EXPECT_FALSE(ui.app().backup_open);
  EXPECT_FALSE(ui.app().backup_confirmed);
  EXPECT_EQ(ui.app().status, "Sync complete · ESPLORA · DIRECT");
  EXPECT_TRUE(ui.app().password.empty());
}

// The two-word phrase only has to be present to open the backup window; the wallet itself is built
// from the test phrase.
TEST(WalletJobPoll, CreatedOfflineWalletOpensBackup) {
  UiHarness ui;
  auto sender = start_fake_job(ui.app());
  sender.send(
      testing::make_open_wallet("OFFLINE", bitcoin::NetworkKind::Bitcoin, "abandon ability", "no backend"));
  ui.frame();
  EXPECT_TRUE(ui.app().backup_open);
  EXPECT_EQ(ui.app().status, "Кошелёк открыт офлайн; синхронизация не выполнена: no backend");
}

TEST(WalletJobPoll, SenderGoneWithoutMessageIsAnError) {
  UiHarness ui;
  ui.app().language = Language::English;
  { auto sender = start_fake_job(ui.app()); }
  // The sender died with the inner block, so this frame finds a closed channel and must end the
  // busy state, or the interface would wait forever.
  ui.frame();
  EXPECT_FALSE(ui.app().busy);
  EXPECT_FALSE(ui.app().job_receiver);
  EXPECT_FALSE(ui.app().open_wallet);
  EXPECT_TRUE(ui.app().password.empty());
  EXPECT_EQ(ui.app().status, "Error: wallet job ended without a result");
}

}  // namespace
}  // namespace app

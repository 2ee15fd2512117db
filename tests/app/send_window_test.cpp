// The send dialog: the order of its checks and texts, the payment worker, what
// is refused while a payment is under way, and a real payment to chainsim.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "app/jobs/wallet_job.h"
#include "app_test_support.h"
#include "chainsim_process.h"
#include "send_dialog.h"
#include "wallet/amounts.h"

namespace app {
namespace {

using testing::failing_services;
using testing::make_open_wallet;
using testing::SEND_RECIPIENT;
using testing::ServiceCalls;
using testing::UiHarness;
using testing::wait_until_idle;
using testing::WIDE_WINDOW;

// Widgets are looked up by these exact English labels, so the tests here depend on the fixtures
// setting Language::English.
constexpr const char* SIGN = "SIGN & BROADCAST";
constexpr const char* TICK = "I checked the address and amount and understand this transfer is irreversible";
// The dialog with services that refuse every call and count them.
struct Dialog {
  // Writes the fields and the acknowledgement straight into the app state instead of typing them.
  // The frame afterwards draws the dialog from that state, so SIGN is enabled by the time a test
  // clicks it.
  void fill(std::string amount, std::string fee_rate) {
    ui.app().send_amount = std::move(amount);
    ui.app().send_fee_rate = std::move(fee_rate);
    ui.app().send_confirmed = true;
    ui.frame();
  }
  // Must stay declared before `dialog`: members are initialised in declaration order, and the
  // callback passed to `dialog` reads `calls` while `dialog` is being constructed.
  std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();
  // The services are replaced before the first frame, so nothing the dialog does while it is drawn
  // can reach a real server.
  testing::SendDialog dialog{
      WIDE_WINDOW, [this](WalletApp& app) { app.services = failing_services(calls, "refused by test"); }};
  UiHarness& ui = dialog.ui;
};

TEST(SendDialog, ButtonWaitsForTheTick) {
  Dialog d;
  EXPECT_TRUE(d.ui.shows("Send Bitcoin"));
  EXPECT_EQ(d.ui.app().send_fee_rate, "5");
  ASSERT_TRUE(d.ui.find(SIGN));
  EXPECT_FALSE(d.ui.find(SIGN)->enabled);
  d.ui.click(TICK);
  EXPECT_TRUE(d.ui.app().send_confirmed);
  EXPECT_TRUE(d.ui.find(SIGN)->enabled);
}

// A refused attempt, whether by the checks in the dialog or by the worker,
// leaves the acknowledgement to be given again.
TEST(SendDialog, AFailedAttemptMustBeReviewedAgain) {
  // "abc" does not parse and stops at the dialog's own checks. "0.001" parses, so the refusal
  // comes from building the payment in the worker.
  const struct {
    const char* amount;
    const char* status_prefix;
  } cases[] = {
      {"abc", "Amount error: "}, {"0.001", "Transaction error: "},  // the empty wallet cannot pay
  };
  for (const auto& c : cases) {
    Dialog d;
    d.ui.app().send_amount = c.amount;
    d.ui.frame();
    d.ui.click(TICK);
    ASSERT_TRUE(d.ui.find(SIGN)->enabled) << c.amount;
    d.ui.click(SIGN);
    wait_until_idle(d.ui);
    // find() reports the last drawn frame, so one more is drawn to show the button without its
    // tick.
    d.ui.frame();
    EXPECT_TRUE(d.ui.app().status.starts_with(c.status_prefix)) << d.ui.app().status;
    EXPECT_FALSE(d.ui.app().send_confirmed) << c.amount;
    EXPECT_FALSE(d.ui.find(SIGN)->enabled) << c.amount;
    EXPECT_EQ(d.ui.app().send_amount, c.amount) << "the fields stay as typed";
  }
}

TEST(SendDialog, AmountAndFeeBothWrongReportsTheAmountOnly) {
  Dialog d;
  d.fill("abc", "x");
  d.ui.click(SIGN);
  // The expected text is taken from the parser itself, so rewording its message does not break
  // this test; only the prefix and the order of the checks are fixed here.
  EXPECT_EQ(d.ui.app().status, "Amount error: " + wallet::parse_btc_amount("abc").error().message);
  EXPECT_TRUE(d.ui.app().send_open);
  EXPECT_EQ(d.ui.app().send_amount, "abc");
  // No job means the refusal came before any worker was started.
  EXPECT_FALSE(d.ui.app().send_job);
}

TEST(SendDialog, ZeroFeeRateIsRefused) {
  Dialog d;
  // The amount is valid on purpose: it is checked first, and a wrong one would hide the fee rate
  // error.
  d.fill("0.001", "0");
  d.ui.click(SIGN);
  EXPECT_EQ(d.ui.app().status, "Fee rate must be an integer of at least 1 sat/vB");
  EXPECT_FALSE(d.ui.app().send_job);
}

TEST(SendDialog, SpacesAroundTheNumbersAreAcceptedAndTheBuildErrorReported) {
  Dialog d;
  d.fill(" 0.001 ", " 5 ");
  d.ui.click(SIGN);
  wait_until_idle(d.ui);
  // The empty wallet cannot pay: the inputs were parsed, the build refused.
  EXPECT_TRUE(d.ui.app().status.starts_with("Transaction error: ")) << d.ui.app().status;
  // A count of zero shows that the payment failed while being built, before anything was handed to
  // the broadcast service.
  EXPECT_EQ(d.calls->broadcast, 0);
  EXPECT_TRUE(d.ui.app().send_open);
  ASSERT_TRUE(d.ui.app().open_wallet);
  // The wallet came back from the worker and works.
  EXPECT_EQ(d.ui.app().open_wallet->wallet.chain.balance().total(), 0u);
}

TEST(SendDialog, WithTheWalletClosedBySyncOnlyTheParseErrorsShow) {
  Dialog d;
  // Starting a sync takes the open wallet away, which leaves the dialog open with nothing to pay
  // from.
  d.ui.click("SYNC");
  ASSERT_FALSE(d.ui.app().open_wallet);
  EXPECT_TRUE(d.ui.app().send_open) << "the dialog stays over the start screen";
  // Exponent notation is not accepted as an amount, so this ends in the parse error although no
  // wallet is open.
  d.fill("1e9", "5");
  d.ui.click(SIGN);
  EXPECT_TRUE(d.ui.app().status.starts_with("Amount error: ")) << d.ui.app().status;
  d.fill("0.001", "0");
  d.ui.click(SIGN);
  EXPECT_EQ(d.ui.app().status, "Fee rate must be an integer of at least 1 sat/vB");
  // A marker text: with both fields valid and no wallet, the click must neither write a status nor
  // start a job.
  d.ui.app().status = "unchanged";
  d.fill("0.001", "5");
  d.ui.click(SIGN);
  EXPECT_EQ(d.ui.app().status, "unchanged");
  EXPECT_FALSE(d.ui.app().send_job);
  EXPECT_TRUE(d.ui.app().send_open);
}

// A wallet opened and synchronised against chainsim through the real job and
// services, holding 150 000 sat in one confirmed coin.
class FundedWallet : public ::testing::Test {
 protected:
  // The order matters: the vault must exist before the job opens it, and the coin must be on the
  // chain before the job synchronises. The check of the total also proves that the address funded
  // here belongs to the wallet in the vault.
  void SetUp() override {
    ui.app().language = Language::English;
    ui.app().use_tor = false;
    // An ASSERT inside a helper returns only from that helper; this wrapper makes its failure end
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(testing::write_test_vault());
    chainsim.fund(make_open_wallet("", bitcoin::NetworkKind::Signet).receive_address, 150'000);
    testing::set_passwords(ui.app(), "password1", "");
    start_wallet_job(ui.app());
    wait_until_idle(ui);
    ASSERT_TRUE(ui.app().open_wallet) << ui.app().status;
    ASSERT_EQ(ui.app().open_wallet->sync.total, 150'000u) << ui.app().status;
    ui.click("SEND");
    ui.app().send_recipient = SEND_RECIPIENT;
    ui.app().send_amount = "0.0005";
    ui.app().send_fee_rate = "2";
    ui.app().send_confirmed = true;
    for (int i = 0; i < 3; ++i) ui.frame();
  }
  // Declaration order is also lifetime order: `environment` is built from the running chainsim,
  // and `ui` is destroyed before both of them.
  talvo::test::ChainsimProcess chainsim;
  testing::ChainsimEnvironment environment{chainsim};
  UiHarness ui{WIDE_WINDOW};
};

TEST_F(FundedWallet, PaymentReachesChainsimAndTheFiguresChangeAtOnce) {
  ui.click(SIGN);
  wait_until_idle(ui);
  const std::string& status = ui.app().status;
  ASSERT_TRUE(status.starts_with("Transaction sent: ")) << status;
  // "Transaction sent: " is 18 characters long, and a transaction id is 64 hex digits.
  const std::string txid = status.substr(18, 64);
  const std::size_t fee_at = status.find(" · fee: ");
  ASSERT_NE(fee_at, std::string::npos);
  ASSERT_TRUE(status.ends_with(" sat"));
  // The middle dot takes two bytes in UTF-8, so " · fee: " is nine bytes and offset 8 lands on its
  // last space. stoull skips that space and stops at the one before "sat".
  const std::uint64_t fee = std::stoull(status.substr(fee_at + 8));
  EXPECT_GT(fee, 0u);

  const OpenWallet& open = *ui.app().open_wallet;
  // The funding transaction and the payment.
  EXPECT_EQ(open.sync.tx_count, 2u);
  EXPECT_EQ(open.sync.total, 150'000u - 50'000u - fee);
  // The only coin is spent whole, so nothing confirmed remains. The change, 150 000 - 50 000 -
  // fee, is the wallet's own unconfirmed output and counts as trusted pending.
  EXPECT_EQ(open.sync.confirmed, 0u);
  EXPECT_EQ(open.sync.trusted_pending, 150'000u - 50'000u - fee);
  ui.frame();
  EXPECT_TRUE(ui.shows(std::to_string(150'000u - 50'000u - fee) + " sat"));
  EXPECT_TRUE(ui.shows("2"));

  EXPECT_FALSE(ui.app().send_open);
  EXPECT_FALSE(ui.app().send_confirmed);
  EXPECT_EQ(ui.app().send_recipient, "");
  EXPECT_EQ(ui.app().send_amount, "");
  // The recipient and the amount are cleared after a payment, but the fee rate is kept for the
  // next one.
  EXPECT_EQ(ui.app().send_fee_rate, "2");

  // chainsim checked the transaction and holds it for the recipient.
  const auto history = chainsim.history(SEND_RECIPIENT);
  EXPECT_NE(history.dump().find(txid), std::string::npos) << history.dump();
}

// A server that does not refuse the payment but answers with another id may
// have relayed it: the wallet counts it as sent, so a retry cannot pay twice.
TEST_F(FundedWallet, AnAnswerWithAnotherIdIsRecordedAsPending) {
  const std::string other(64, 'b');
  // Both kinds of server get the fault, so the case does not depend on which of them the payment
  // goes through.
  chainsim.add_fault(
      {{"server", "electrum"}, {"match", "transaction.broadcast"}, {"action", "result"}, {"result", other}});
  chainsim.add_fault({{"server", "esplora"}, {"match", "^/tx$"}, {"action", "result"}, {"result", other}});
  ui.click(SIGN);
  wait_until_idle(ui);
  const std::string& status = ui.app().status;
  const std::string said =
      "The server answered with another ID; the transaction is recorded as pending so it is not paid twice: ";
  ASSERT_TRUE(status.starts_with(said)) << status;
  const std::size_t fee_at = status.find(" · fee: ");
  ASSERT_NE(fee_at, std::string::npos) << status;
  const std::uint64_t fee = std::stoull(status.substr(fee_at + 8));
  const OpenWallet& open = *ui.app().open_wallet;
  // The figures change exactly as after an ordinary payment, and the dialog closes, so the same
  // payment is not left ready to be signed again.
  EXPECT_EQ(open.sync.tx_count, 2u);
  EXPECT_EQ(open.sync.total, 150'000u - 50'000u - fee);
  EXPECT_FALSE(ui.app().send_open);
  EXPECT_FALSE(ui.app().send_confirmed);
}

TEST_F(FundedWallet, WhileSendingNothingClosesTheWallet) {
  // Shared between the test and the worker thread: atomic because both touch it at once, and held
  // by shared_ptr so that the lambda's copy keeps it alive.
  auto release = std::make_shared<std::atomic<bool>>(false);
  ui.app().services.broadcast = [release](const bitcoin::Transaction&, network::BackendKind,
                                          const std::string&, bool,
                                          const std::optional<std::string>&) -> talvo::Result<void> {
    // Holds the worker until the test releases it, but for no more than 2000 waits of 5 ms, about
    // ten seconds, so a test that stops early does not hang.
    for (int i = 0; i < 2000 && !*release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return talvo::fail("server said no");
  };
  ui.click(SIGN);
  ASSERT_TRUE(ui.app().send_job);
  ui.frame();
  EXPECT_EQ(repaint_after_ms(ui.app()), JOB_POLL_INTERVAL_MS);
  EXPECT_TRUE(ui.shows("Sending…"));
  EXPECT_FALSE(ui.find(SIGN)->enabled);
  EXPECT_FALSE(ui.find("SYNC")->enabled);
  // These clicks land on controls that must not react while the payment is under way; the wallet
  // and the Tor setting are checked to be unchanged.
  ui.click("SYNC");
  ui.click("TOR: OFF");
  EXPECT_TRUE(ui.app().open_wallet);
  EXPECT_FALSE(ui.app().use_tor);
  testing::set_passwords(ui.app(), "password1", "");
  // Called directly, without a button in between, to show that the job's own start refuses too and
  // not just the disabled controls.
  start_wallet_job(ui.app());
  EXPECT_FALSE(ui.app().busy);
  // Closing the dialog does not lose the outcome.
  ui.app().send_open = false;
  *release = true;
  wait_until_idle(ui);
  EXPECT_EQ(ui.app().status, "Broadcast error: server said no");
  ASSERT_TRUE(ui.app().open_wallet);
  // The one transaction is the funding from SetUp.
  EXPECT_EQ(ui.app().open_wallet->sync.tx_count, 1u) << "nothing recorded after a failed broadcast";
  EXPECT_EQ(ui.app().open_wallet->wallet.chain.balance().total(), 150'000u);
  EXPECT_EQ(ui.app().send_amount, "0.0005");
}

// A worker whose broadcast throws ends like a refused broadcast: the program
// goes on, the wallet comes back unchanged and can pay afterwards.
TEST_F(FundedWallet, AThrowingBroadcastIsABroadcastErrorAndTheWalletStaysUsable) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string status;
  };
  const Case cases[] = {
      {"standard exception", [] { throw std::runtime_error("socket torn down"); },
       "Broadcast error: socket torn down"},
      {"anything else", [] { throw 7; }, std::string("Broadcast error: ") + SEND_FAULT},
  };
  // Kept so that the last part of the test can pay through the working services again.
  const WalletServices real = ui.app().services;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.app().services.broadcast = [fault = c.fault](
                                      const bitcoin::Transaction&, network::BackendKind, const std::string&,
                                      bool, const std::optional<std::string>&) -> talvo::Result<void> {
      fault();
      // Not reached, since both faults throw; it only gives the lambda a value to return.
      return {};
    };
    // SetUp already left the tick set for the first case, and clicking it then would take it away.
    if (!ui.app().send_confirmed) ui.click(TICK);  // withdrawn by the attempt before
    ui.click(SIGN);
    wait_until_idle(ui);
    EXPECT_EQ(ui.app().status, c.status);
    EXPECT_FALSE(ui.app().send_confirmed) << "a failed attempt is reviewed again";
    ASSERT_TRUE(ui.app().open_wallet);
    EXPECT_EQ(ui.app().open_wallet->sync.tx_count, 1u) << "nothing recorded";
    EXPECT_EQ(ui.app().open_wallet->wallet.chain.balance().total(), 150'000u);
    EXPECT_TRUE(ui.app().send_open);
    EXPECT_EQ(ui.app().send_amount, "0.0005");
  }

  ui.app().services = real;
  // The last failed attempt withdrew the tick, so here the click always sets it.
  ui.click(TICK);
  ui.click(SIGN);
  wait_until_idle(ui);
  EXPECT_TRUE(ui.app().status.starts_with("Transaction sent: ")) << ui.app().status;
  EXPECT_EQ(ui.app().open_wallet->sync.tx_count, 2u);
}

}  // namespace
}  // namespace app

// The history window's frame time with 10 000 transactions against 10: a
// whole update_frame on a headless Dear ImGui context (no window, no GPU),
// the window open and scrolled to the top. The rows are made once, on the
// first frame; the list clipper draws only those in view, so the two should
// cost about the same. Also the one-off cost of making the rows.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/app_paths.h"
#include "app/frame.h"
#include "app/screens/history_table.h"
#include "app/ui/fonts.h"
#include "app/wallet_app.h"
#include "bitcoin/address.h"
#include "bitcoin/bip39.h"
#include "bitcoin/hash.h"
#include "wallet/lifecycle.h"

namespace {

constexpr const char* PHRASE =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// The wallet of PHRASE on Signet with `count` payments to its receive address.
app::OpenWallet wallet_with_payments(int count) {
  auto mnemonic = bitcoin::parse_mnemonic(PHRASE);
  auto loaded = wallet::build_wallet(*mnemonic, bitcoin::NetworkKind::Signet);
  app::OpenWallet open{.wallet = std::move(*loaded)};
  const wallet::FirstAddresses addresses = wallet::reveal_first_addresses(open.wallet);
  open.receive_address = addresses.receive;
  open.change_address = addresses.change;
  open.backend_label = "ESPLORA · DIRECT";
  const bitcoin::Bytes script = *bitcoin::parse_address(open.receive_address, bitcoin::NetworkKind::Signet);
  for (int i = 0; i < count; ++i) {
    bitcoin::Transaction tx;
    tx.inputs.push_back(
        {{bitcoin::sha256(bitcoin::as_bytes("payer " + std::to_string(i))), 0}, {}, 0xFFFFFFFD, {}});
    tx.outputs.push_back({1'000u + static_cast<std::uint64_t>(i), script});
    open.wallet.chain.insert_unconfirmed(std::move(tx), 1'700'000'000u + static_cast<std::uint64_t>(i));
  }
  open.sync.tx_count = static_cast<std::size_t>(count);
  return open;
}

// A GUI context of 960 × 540 with the fonts built in memory, and the state.
class Headless {
 public:
  Headless() {
    folder_ = std::filesystem::temp_directory_path() / "talvo-history-bench";
    std::filesystem::create_directories(folder_);
    app::override_app_base_dir(folder_);
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = {960, 540};
    io.DeltaTime = 1.0f / 60;
    app::load_fonts(1);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
    state.emplace(app::create_app([](const app::RgbaImage&) { return reinterpret_cast<ImTextureID>(2); }));
  }
  ~Headless() {
    state.reset();
    ImGui::DestroyContext(context_);
    app::override_app_base_dir({});
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  void frame() {
    ImGui::NewFrame();
    app::update_frame(*state);
    ImGui::Render();
  }
  std::optional<app::WalletApp> state;

 private:
  std::filesystem::path folder_;
  ImGuiContext* context_ = nullptr;
};

void BM_HistoryFrame(benchmark::State& state) {
  Headless gui;
  gui.state->language = app::Language::English;
  gui.state->open_wallet.emplace(wallet_with_payments(static_cast<int>(state.range(0))));
  gui.state->history_open = true;
  // The first frames make the rows and size the window.
  for (int i = 0; i < 4; ++i) gui.frame();
  for (auto _ : state) gui.frame();
  state.counters["rows"] = static_cast<double>(gui.state->open_wallet->history->lines.size());
}
BENCHMARK(BM_HistoryFrame)->Arg(10)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// Making the rows, once per change of the wallet: history rows from the
// canonical view, then their texts.
void BM_HistoryRowsMade(benchmark::State& state) {
  const app::OpenWallet open = wallet_with_payments(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const app::HistoryTable table = app::make_history_table(chain::wallet_history(open.wallet.chain));
    benchmark::DoNotOptimize(table.lines.data());
  }
}
BENCHMARK(BM_HistoryRowsMade)->Arg(10)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

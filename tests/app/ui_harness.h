// Headless harness for the interface: a Dear ImGui context with no window and
// no GPU (the font atlas is built in memory, the display size is made up), the
// real WalletApp and update_frame, and mouse and keyboard input fed through
// ImGuiIO. Widgets are found by their visible label in the frame's registry.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_paths.h"
#include "app/automation/widget_registry.h"
#include "app/frame.h"
#include "app/ui/fonts.h"
#include "app/ui/widgets.h"
#include "app/wallet_app.h"
#include "bitcoin/bip39.h"
#include "bitcoin/bytes.h"
#include "bitcoin/hash.h"
#include "temp_folder.h"
#include "wallet/lifecycle.h"

namespace app::testing {

// The BIP39 test phrase of twelve words ("abandon" x 11, "about").
inline constexpr const char* TEST_PHRASE =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// An open wallet as a job would deliver it: the wallet of TEST_PHRASE on
// `network` with its first addresses revealed, and the given label, phrase
// and sync error.
inline OpenWallet make_open_wallet(std::string backend_label,
                                   bitcoin::NetworkKind network = bitcoin::NetworkKind::Bitcoin,
                                   std::optional<std::string> new_phrase = std::nullopt,
                                   std::optional<std::string> sync_error = std::nullopt) {
  auto mnemonic = bitcoin::parse_mnemonic(TEST_PHRASE);
  EXPECT_TRUE(mnemonic);
  auto loaded = wallet::build_wallet(*mnemonic, network);
  EXPECT_TRUE(loaded);
  OpenWallet open{.wallet = std::move(*loaded)};
  const wallet::FirstAddresses addresses = wallet::reveal_first_addresses(open.wallet);
  open.receive_address = addresses.receive;
  open.change_address = addresses.change;
  open.backend_label = std::move(backend_label);
  if (new_phrase) open.new_phrase = platform::SecretBuffer::copy_of(*new_phrase);
  open.sync_error = std::move(sync_error);
  return open;
}

class UiHarness {
 public:
  explicit UiHarness(ImVec2 display_size = {960, 540}, const std::string& donation_file_content = "") {
    base_dir = talvo::test::create_temp_folder("ui");
    override_app_base_dir(base_dir);
    if (!donation_file_content.empty()) {
      std::filesystem::create_directories(base_dir / "data");
      std::ofstream(base_dir / "data" / "donation_address.txt", std::ios::binary) << donation_file_content;
    }
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = display_size;
    io.DeltaTime = 1.0f / 60;
    io.KeyMap[ImGuiKey_Backspace] = ImGuiKey_Backspace;
    io.KeyMap[ImGuiKey_Enter] = ImGuiKey_Enter;
    for (ImGuiKey key : {ImGuiKey_A, ImGuiKey_C, ImGuiKey_X, ImGuiKey_V, ImGuiKey_Insert, ImGuiKey_Delete,
                         ImGuiKey_Tab, ImGuiKey_Escape, ImGuiKey_Space}) {
      io.KeyMap[key] = key;
    }
    load_fonts(1);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
    state.emplace(create_app([this](const RgbaImage& image) {
      uploaded_width = image.width;
      uploaded_height = image.height;
      return reinterpret_cast<ImTextureID>(2);
    }));
    // The picture is decoded on a worker thread after the first frame; tests
    // start from the settled window.
    start_background_decoding(*state);
    show_background_when_decoded(*state, /*wait=*/true);
    // Windows appear after their first frame; settle before any test looks.
    frame();
    frame();
  }

  ~UiHarness() {
    state.reset();
    ImGui::DestroyContext(context_);
    override_app_base_dir({});
    std::error_code ignored;
    std::filesystem::remove_all(base_dir, ignored);
  }

  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  WalletApp& app() { return *state; }

  void resize(ImVec2 size) {
    ImGui::GetIO().DisplaySize = size;
    frame();
  }

  // One whole frame: NewFrame, update_frame, Render. `extra` draws more
  // widgets in a window of their own after the interface (for testing widgets
  // no screen uses yet).
  void frame() {
    ImGui::NewFrame();
    update_frame(*state);
    if (extra) {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({500, 200});
      ImGui::Begin("##extra", nullptr, ImGuiWindowFlags_NoDecoration);
      extra();
      ImGui::End();
    }
    ImGui::Render();
  }

  // Presses `key` with Ctrl held.
  void press_key_with_ctrl(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeysDown[io.KeyMap[key]] = true;
    frame();
    io.KeysDown[io.KeyMap[key]] = false;
    frame();
    io.KeyCtrl = false;
  }

  std::function<void()> extra;

  // The widget drawn in the last frame with exactly this label, if any.
  std::optional<WidgetRecord> find(std::string_view label) const {
    for (const WidgetRecord& record : widget_registry()) {
      if (record.label == label) return record;
    }
    return std::nullopt;
  }

  bool shows(std::string_view label) const { return find(label).has_value(); }

  // Whether the last frame drew this secret (known to the registry only by
  // its digest), and whether any record holds it as plain text.
  bool shows_secret(std::string_view text) const {
    const std::string digest = bitcoin::to_hex(bitcoin::sha256(bitcoin::as_bytes(text)));
    for (const WidgetRecord& record : widget_registry()) {
      if (record.secret_digest == digest) return true;
    }
    return false;
  }
  bool registry_holds_text(std::string_view text) const {
    for (const WidgetRecord& record : widget_registry()) {
      if (record.label.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Moves the mouse onto the widget labelled `label`, presses and releases the
  // left button over three frames. Fails the test when there is no such widget.
  void click(std::string_view label) {
    std::optional<WidgetRecord> widget = find(label);
    ASSERT_TRUE(widget) << "no widget labelled \"" << label << "\"";
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {widget->rect.x + widget->rect.width / 2, widget->rect.y + widget->rect.height / 2};
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    io.MousePos = {-1, -1};
  }

  // Types UTF-8 text into the focused field.
  void type(std::string_view text) {
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    frame();
  }

  void press_key(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[io.KeyMap[key]] = true;
    frame();
    io.KeysDown[io.KeyMap[key]] = false;
    frame();
  }

  // Presses `key` with Shift held.
  void press_key_with_shift(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = true;
    press_key(key);
    io.KeyShift = false;
  }

  // The text field being edited in the last frame, if any.
  std::optional<std::string> editing_field() const {
    for (const WidgetRecord& record : widget_registry()) {
      if (record.editing) return record.label;
    }
    return std::nullopt;
  }

  std::filesystem::path base_dir;
  int uploaded_width = 0;
  int uploaded_height = 0;

 private:
  ImGuiContext* context_ = nullptr;
  std::optional<WalletApp> state;
};

}  // namespace app::testing

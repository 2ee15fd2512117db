// Masked secret fields: typed text lands in the secret buffer, only mask
// glyphs are drawn, copy and cut are refused, and the editor's own copies of
// the text are wiped when the field lets go.
#include "app/ui/secret_field.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "ui_harness.h"

namespace app {
namespace {

using testing::UiHarness;

bool all_zero(const ImVector<ImWchar>& v) {
  return std::all_of(v.Data, v.Data + v.Capacity, [](ImWchar c) { return c == 0; });
}

bool all_zero(const ImVector<char>& v) {
  return std::all_of(v.Data, v.Data + v.Capacity, [](char c) { return c == 0; });
}

// Every textured vertex of the "##extra" window's draw list uses the UVs of
// one glyph of `character` (or the atlas's white pixel, for rectangles; the
// tests switch off textured lines so lines use it too).
bool only_glyph_drawn(ImWchar character) {
  const ImFontGlyph* glyph = ImGui::GetFont()->FindGlyph(character);
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  ImDrawData* data = ImGui::GetDrawData();
  bool saw_glyph = false;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    if (std::string(list->_OwnerName ? list->_OwnerName : "").find("##extra") == std::string::npos) continue;
    for (const ImDrawVert& v : list->VtxBuffer) {
      if (v.uv.x == white.x && v.uv.y == white.y) continue;
      const bool corner =
          (v.uv.x == glyph->U0 || v.uv.x == glyph->U1) && (v.uv.y == glyph->V0 || v.uv.y == glyph->V1);
      if (!corner) {
        ADD_FAILURE() << "vertex uv " << v.uv.x << "," << v.uv.y << " glyph " << glyph->U0 << "," << glyph->V0
                      << " in " << list->_OwnerName;
        return false;
      }
      saw_glyph = true;
    }
  }
  if (!saw_glyph) ADD_FAILURE() << "no glyph drawn in ##extra";
  return saw_glyph;
}

TEST(SecretField, MultilineTypingIsStoredAndDrawnMasked) {
  UiHarness ui;
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  SecretText phrase(PHRASE_CAPACITY);
  ui.extra = [&] { secret_multiline_field("test_phrase", phrase, 3, 400); };
  ui.frame();
  ui.click("test_phrase");
  ui.type("abandon ability\nable");
  EXPECT_EQ(phrase.view(), "abandon ability\nable");
  ui.frame();
  EXPECT_TRUE(only_glyph_drawn('*'));
}

TEST(SecretField, SingleLineTypingIsStoredAndDrawnMasked) {
  UiHarness ui;
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  SecretText password(PASSWORD_CAPACITY);
  ui.extra = [&] { secret_field("test_password", password, 360, 30); };
  ui.frame();
  ui.click("test_password");
  ui.type("пароль12");
  EXPECT_EQ(password.view(), "пароль12");
  EXPECT_TRUE(only_glyph_drawn('*'));
}

TEST(SecretField, CopyAndCutAreRefused) {
  UiHarness ui;
  SecretText phrase(PHRASE_CAPACITY);
  std::string plain;
  ui.extra = [&] {
    secret_multiline_field("test_phrase", phrase, 3, 400);
    ImGui::InputTextMultiline("##plain", &plain);
    register_widget(WidgetKind::TextField, "plain", last_item_rect());
  };
  ui.frame();

  // The same key presses do copy from an ordinary field...
  ui.click("plain");
  ui.type("visible");
  ui.press_key_with_ctrl(ImGuiKey_A);
  ui.press_key_with_ctrl(ImGuiKey_C);
  ASSERT_STREQ(ImGui::GetClipboardText(), "visible");

  // ...but not from the secret one.
  ui.click("test_phrase");
  ui.type("secret words");
  ui.press_key_with_ctrl(ImGuiKey_A);
  ui.press_key_with_ctrl(ImGuiKey_C);
  ui.press_key_with_ctrl(ImGuiKey_X);
  EXPECT_STREQ(ImGui::GetClipboardText(), "visible");
  EXPECT_EQ(phrase.view(), "secret words");
}

TEST(SecretField, EditorCopiesAreWipedWhenFocusLeaves) {
  UiHarness ui;
  SecretText phrase(PHRASE_CAPACITY);
  std::string plain;
  ui.extra = [&] {
    secret_multiline_field("test_phrase", phrase, 3, 400);
    ImGui::InputText("##plain", &plain);
    register_widget(WidgetKind::TextField, "plain", last_item_rect());
  };
  ui.frame();
  ui.click("test_phrase");
  ui.type("zoo zoo wrong");
  ImGuiInputTextState& state = GImGui->InputTextState;
  ASSERT_FALSE(all_zero(state.TextW));

  // Clicking elsewhere (outside any field) deactivates the secret field.
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = {480, 190};
  ui.frame();
  io.MouseDown[0] = true;
  ui.frame();
  io.MouseDown[0] = false;
  ui.frame();
  EXPECT_EQ(state.ID, 0u);
  EXPECT_TRUE(all_zero(state.TextW));
  EXPECT_TRUE(all_zero(state.TextA));
  EXPECT_TRUE(all_zero(state.InitialTextA));
  EXPECT_EQ(phrase.view(), "zoo zoo wrong");
}

TEST(SecretField, ReleaseEndsEditingAndWipes) {
  UiHarness ui;
  SecretText password(PASSWORD_CAPACITY);
  ui.extra = [&] { secret_field("test_password", password, 360, 30); };
  ui.frame();
  ui.click("test_password");
  ui.type("hunter22");
  ASSERT_NE(GImGui->ActiveId, 0u);

  // What poll_wallet_job does when a job result arrives.
  ImGui::NewFrame();
  password.clear();
  release_secret_edit_state();
  ImGui::Render();
  EXPECT_EQ(GImGui->ActiveId, 0u);
  EXPECT_TRUE(all_zero(GImGui->InputTextState.TextW));

  ui.frame();
  EXPECT_TRUE(password.empty());  // the editor did not write the old text back
}

}  // namespace
}  // namespace app

// update_frame and the parts of the window it draws itself: background,
// header with its controls, the two overlays and the dialog windows.
#include "app/frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "app/fonts.h"
#include "app/keyboard.h"
#include "app/phrase_window.h"
#include "app/screens.h"
#include "app/secret_field.h"
#include "app/theme.h"
#include "app/tor_progress.h"
#include "app/wallet_job.h"
#include "app/widgets.h"

namespace app {
namespace {

// Inner horizontal margin of the two boxes' content.
constexpr float BOX_MARGIN_X = 18;

constexpr ImGuiWindowFlags FIXED_AREA_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoNavFocus;

ImVec2 top_left(const Rect& r) { return {r.x, r.y}; }
ImVec2 bottom_right(const Rect& r) { return {r.x + r.width, r.y + r.height}; }

// A borderless area fixed at `area`, its content clipped to it.
void begin_fixed_area(const char* id, const Rect& area, ImVec2 padding) {
  ImGui::SetNextWindowPos(top_left(area));
  ImGui::SetNextWindowSize({area.width, area.height});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin(id, nullptr, FIXED_AREA_FLAGS);
  ImGui::PopStyleVar(2);
  // Inside the boxes the vertical spacing is exactly what the screens ask for.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
}

void end_fixed_area() {
  ImGui::PopStyleVar();
  ImGui::End();
}

// A floating dialog centred in the window, titled in the current language.
// `id` keeps the window's identity when the title changes language.
void begin_dialog(const WalletApp& app, const Text& title, const char* id, bool* open) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  const std::string name = std::string(tr(app.language, title)) + "###" + id;
  ImGui::Begin(name.c_str(), open,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoSavedSettings);
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  register_widget(WidgetKind::Window, tr(app.language, title), {pos.x, pos.y, size.x, size.y});
  if (open != nullptr) {
    // The title bar's close button, where Dear ImGui draws it, registered as
    // "<id>_close" so tests can press it like a user.
    const ImRect bar = ImGui::GetCurrentWindow()->TitleBarRect();
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const float font = ImGui::GetFontSize();
    register_widget(WidgetKind::Button, std::string(id) + "_close",
                    {bar.Max.x - 2 * padding.x - font, bar.Min.y, font + 2 * padding.x, font + 2 * padding.y});
  }
}

void draw_dialogs(WalletApp& app) {
  // The history window belongs to the open wallet and lies under every other
  // dialog.
  if (!app.open_wallet) app.history_open = false;
  if (app.history_open) {
    bool open = true;
    begin_dialog(app, texts::HISTORY_TITLE, "history", &open);
    draw_history_window(app);
    ImGui::End();
    app.history_open = open;
  }
  if (app.support_open) {
    bool open = true;
    begin_dialog(app, texts::SUPPORT_TITLE, "support", &open);
    draw_support_window(app);
    ImGui::End();
    app.support_open = open;
  }
  if (app.send_open) {
    bool open = true;
    begin_dialog(app, texts::SEND_TITLE, "send", &open);
    draw_send_window(app);
    ImGui::End();
    app.send_open = app.send_open && open;
    if (!app.send_open) app.send_confirmed = false;
  }
  if (app.backup_open) {
    // A wiped copy: the window may release the phrase while drawing.
    platform::SecretBuffer phrase;
    if (app.open_wallet && app.open_wallet->new_phrase) {
      phrase = platform::SecretBuffer::copy_of(app.open_wallet->new_phrase->as_string_view());
    } else if (app.backup_phrase) {
      phrase = platform::SecretBuffer::copy_of(app.backup_phrase->as_string_view());
    }
    begin_dialog(app, texts::BACKUP_TITLE, "backup", nullptr);
    draw_backup_window(app, phrase.as_string_view());
    ImGui::End();
  }
  if (app.restore_open) {
    bool open = true;
    begin_dialog(app, texts::RESTORE_TITLE, "restore", &open);
    draw_restore_window(app);
    ImGui::End();
    if (!open) app.restore_open = false;
  }
  if (app.phrase_window.open) {
    bool open = true;
    begin_dialog(app, texts::PHRASE_TITLE, "phrase", &open);
    draw_phrase_window(app);
    ImGui::End();
    if (!open) close_phrase_window(app);
  }
}

// Takes a created wallet's phrase if it has arrived: the backup window shows
// it from this frame on, while the job goes on.
void take_new_phrase(WalletApp& app) {
  if (!app.phrase_receiver) return;
  auto taken = app.phrase_receiver->try_take();
  if (std::holds_alternative<platform::ChannelPending>(taken)) return;
  app.phrase_receiver.reset();
  auto* phrase = std::get_if<platform::SecretBuffer>(&taken);
  if (phrase == nullptr) return;  // an existing vault was opened
  app.backup_phrase = std::move(*phrase);
  app.backup_open = true;
  app.backup_confirmed = false;
}

// Escape closes the dialog in front as its close control would. The backup
// window in front closes only once its acknowledgement is ticked (as its
// button does); before that Escape does nothing at all.
void close_front_dialog_on_escape(WalletApp& app) {
  if (!key_pressed(ImGuiKey_Escape)) return;
  struct Dialog {
    const char* window;
    bool open;
    void (*close)(WalletApp&);
  };
  const Dialog dialogs[] = {
      {"###support", app.support_open, [](WalletApp& a) { a.support_open = false; }},
      {"###send", app.send_open,
       [](WalletApp& a) {
         a.send_open = false;
         a.send_confirmed = false;
       }},
      {"###backup", app.backup_open,
       [](WalletApp& a) {
         if (a.backup_confirmed) close_backup_window(a);
       }},
      {"###restore", app.restore_open, [](WalletApp& a) { a.restore_open = false; }},
      {"###history", app.history_open, [](WalletApp& a) { a.history_open = false; }},
      {"###phrase", app.phrase_window.open, close_phrase_window},
  };
  // Dear ImGui keeps its windows in display order, the front one last.
  const ImVector<ImGuiWindow*>& windows = GImGui->Windows;
  for (int i = windows.Size - 1; i >= 0; --i) {
    if (!windows[i]->WasActive) continue;
    for (const Dialog& dialog : dialogs) {
      if (!dialog.open || windows[i] != ImGui::FindWindowByName(dialog.window)) continue;
      // A field being edited lets go first, keeping its text as typed.
      release_secret_edit_state();
      ImGui::ClearActiveID();
      dialog.close(app);
      return;
    }
  }
}

}  // namespace

int repaint_after_ms(const WalletApp& app) {
  if (app.background_pixels.valid()) return BACKGROUND_POLL_INTERVAL_MS;
  // A password check of SHOW PHRASE answers without any input to wake the window.
  const bool waiting = app.busy || app.send_job || app.phrase_window.check.has_value();
  return waiting ? JOB_POLL_INTERVAL_MS : -1;
}

void poll_wallet_job(WalletApp& app) {
  take_new_phrase(app);
  if (!app.job_receiver) return;
  auto taken = app.job_receiver->try_take();
  if (std::holds_alternative<platform::ChannelPending>(taken)) return;
  // The job sends its phrase before its result, but both may have arrived
  // after the first look: look again so the phrase is never left behind.
  take_new_phrase(app);
  app.phrase_receiver.reset();
  // A job whose sending end went away without a message ends as an error
  // rather than leaving the window busy for good.
  if (std::holds_alternative<platform::ChannelClosed>(taken)) taken = WalletJobResult{JOB_ENDED_WITHOUT_RESULT};
  auto* message = std::get_if<WalletJobResult>(&taken);

  app.busy = false;
  app.password.clear();
  app.password_confirm.clear();
  release_secret_edit_state();
  if (auto* error = std::get_if<std::string>(message)) {
    app.status = tr_with_detail(app.language, texts::STATUS_ERROR, texts::SEPARATOR_COLON, *error);
    app.open_wallet.reset();
  } else {
    OpenWallet& opened = std::get<OpenWallet>(*message);
    app.network = opened.wallet.network;
    // The phrase the window already shows belongs to this wallet; the tick
    // the user may have set for it meanwhile stays.
    const bool phrase_already_shown = app.backup_phrase && !opened.new_phrase;
    if (phrase_already_shown) opened.new_phrase = std::exchange(app.backup_phrase, std::nullopt);
    app.backup_open = opened.new_phrase.has_value();
    if (!phrase_already_shown) app.backup_confirmed = false;
    if (opened.sync_error) {
      app.status = tr_with_detail(app.language, texts::STATUS_OPENED_OFFLINE, texts::SEPARATOR_COLON,
                                  *opened.sync_error);
    } else {
      app.status = tr_with_detail(app.language, texts::STATUS_SYNC_COMPLETE, texts::SEPARATOR_DOT,
                                  opened.backend_label);
    }
    app.open_wallet.reset();
    app.open_wallet.emplace(std::move(opened));
  }
  app.job_receiver.reset();
}

void draw_background(const WalletApp& app, const Rect& window) {
  // The background draw list lies under every window, which is what the
  // whole-window panel behind the overlays and dialogs needs.
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  if (app.background) {
    draw->AddImage(app.background, top_left(window), bottom_right(window), ImVec2(0, 0), ImVec2(1, 1));
    register_widget(WidgetKind::Image, "background", window);
  }
  for (const Rect& box : {HEADER_BOX, MAIN_BOX}) {
    const Rect filled = shrink(map_design_rect(box, window), 4);
    draw->AddRectFilled(top_left(filled), bottom_right(filled), COLOR_BOX, 10);
  }
}

void draw_top_controls(WalletApp& app) {
  const bool russian = app.language == Language::Russian;
  if (custom_button(russian ? texts::LANGUAGE_CODE_EN : texts::LANGUAGE_CODE_RU, {52, 30},
                    {.fill = COLOR_DARK_BUTTON})) {
    app.language = russian ? Language::English : Language::Russian;
  }
  same_row(6);
  const Text& route = app.use_tor ? texts::ROUTE_TOR_ON : texts::ROUTE_TOR_OFF;
  if (custom_button(tr(app.language, route), {110, 30}, {.fill = app.use_tor ? COLOR_ACCENT : COLOR_DARK_BUTTON}) &&
      !app.busy && !app.send_job) {
    app.use_tor = !app.use_tor;
    // Closing the wallet also ends its Tor process on the Tor route.
    app.open_wallet.reset();
    app.status = tr(app.language, texts::STATUS_ROUTE_CHANGED);
  }
  same_row(6);
  if (custom_button(tr(app.language, texts::SUPPORT_BUTTON), {122, 30}, {.fill = COLOR_DARK_BUTTON})) {
    app.support_open = true;
  }
}

void draw_header(WalletApp& app) {
  const float width = ImGui::GetContentRegionAvail().x / pt(1);
  vspace(8);
  label(tr(app.language, texts::HEADER_TITLE), 20, COLOR_WHITE);
  vspace(6);
  draw_top_controls(app);
  vspace(7);
  label(app.status, 15, COLOR_STATUS, width);
  vspace(4);
  label(tr(app.language, app.use_tor ? texts::ROUTE_LINE_TOR : texts::ROUTE_LINE_DIRECT), 13, COLOR_MUTED, width);
  if (app.busy && app.job_progress) {
    if (auto bootstrap = app.job_progress->tor_bootstrap()) draw_tor_progress(app.language, *bootstrap, width);
  }
}

void update_frame(WalletApp& app) {
  clear_widget_registry();
  wipe_stale_secret_edit_state();
  poll_wallet_job(app);
  poll_send_job(app);
  begin_keyboard_frame();
  close_front_dialog_on_escape(app);
  poll_phrase_window(app);

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const Rect window{viewport->Pos.x, viewport->Pos.y, viewport->Size.x, viewport->Size.y};

  show_background_when_decoded(app);
  draw_background(app, window);

  const Rect header = map_design_rect(HEADER_BOX, window);
  begin_fixed_area("##header", header, ImVec2(pt(BOX_MARGIN_X), 0));
  draw_header(app);
  end_fixed_area();

  // The main area may run past the box's bottom down to the window's edge, so
  // at the smallest window sizes the last controls stay reachable.
  Rect main = map_design_rect(MAIN_BOX, window);
  main.height = std::max(main.height, window.y + window.height - main.y);
  begin_fixed_area("##main", main, ImVec2(pt(BOX_MARGIN_X), 0));
  vspace(16);
  if (app.open_wallet) {
    draw_wallet_screen(app);
  } else {
    draw_start_screen(app);
  }
  end_fixed_area();

  draw_dialogs(app);
  end_keyboard_frame();
}

}  // namespace app

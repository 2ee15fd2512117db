// update_frame and the parts of the window it draws itself: background,
// header with its controls, the two overlays and the dialog windows.
#include "app/frame.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/automation/widget_registry.h"
#include "app/jobs/send_payment_poll.h"
#include "app/jobs/wallet_job_poll.h"
#include "app/screens/backup_window.h"
#include "app/screens/history_window.h"
#include "app/screens/phrase_window.h"
#include "app/screens/receive_window.h"
#include "app/screens/restore_window.h"
#include "app/screens/send_window.h"
#include "app/screens/speed_up_window.h"
#include "app/screens/start_screen.h"
#include "app/screens/status_line.h"
#include "app/screens/status_window.h"
#include "app/screens/support_window.h"
#include "app/screens/wallet_screen.h"
#include "app/ui/dialog.h"
#include "app/ui/fonts.h"
#include "app/ui/imgui_internals.h"
#include "app/ui/keyboard.h"
#include "app/ui/secret_field.h"
#include "app/ui/theme.h"
#include "app/ui/tor_progress.h"
#include "app/ui/widgets.h"

namespace app {
namespace {

// Inner horizontal margin of the two boxes' content.
constexpr float BOX_MARGIN_X = 18;
constexpr float ROUTE_LINE_TEXT_SIZE = 13;

constexpr ImGuiWindowFlags FIXED_AREA_FLAGS =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNavFocus;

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

// Every dialog, in drawing order: the history and receive windows lie under
// every other one, the speed-up dialog the history opens right above them,
// the status details over all. One table, so drawing and Escape always know the same
// dialogs.
struct Dialog {
  const char* id;
  bool& (*open)(WalletApp& app);
  void (*draw)(WalletApp& app, bool* open);
  // What Escape does to the dialog in front: what its close control does.
  void (*close)(WalletApp& app);
};

constexpr Dialog DIALOGS[] = {
    {HISTORY_WINDOW_ID, [](WalletApp& app) -> bool& { return app.history_open; }, draw_history_window,
     [](WalletApp& app) { app.history_open = false; }},
    {SPEED_UP_WINDOW_ID, [](WalletApp& app) -> bool& { return app.speed_up.open; }, draw_speed_up_window,
     close_speed_up_window},
    {RECEIVE_WINDOW_ID, [](WalletApp& app) -> bool& { return app.receive_open; }, draw_receive_window,
     [](WalletApp& app) { app.receive_open = false; }},
    {SUPPORT_WINDOW_ID, [](WalletApp& app) -> bool& { return app.support_open; }, draw_support_window,
     [](WalletApp& app) { app.support_open = false; }},
    {SEND_WINDOW_ID, [](WalletApp& app) -> bool& { return app.send_open; }, draw_send_window,
     close_send_window},
    // No close button: Escape, like the window's button, closes it only once
    // its acknowledgement is ticked, and before that does nothing at all.
    {BACKUP_WINDOW_ID, [](WalletApp& app) -> bool& { return app.backup_open; },
     [](WalletApp& app, bool*) { draw_backup_window(app); },
     [](WalletApp& app) {
       if (app.backup_confirmed) close_backup_window(app);
     }},
    {RESTORE_WINDOW_ID, [](WalletApp& app) -> bool& { return app.restore_open; }, draw_restore_window,
     [](WalletApp& app) { app.restore_open = false; }},
    {PHRASE_WINDOW_ID, [](WalletApp& app) -> bool& { return app.phrase_window.open; }, draw_phrase_window,
     close_phrase_window},
    // Opened from the header over whatever is shown.
    {STATUS_DETAILS_WINDOW_ID, [](WalletApp& app) -> bool& { return app.status_details_open; },
     draw_status_details_window, [](WalletApp& app) { app.status_details_open = false; }},
};

void draw_dialogs(WalletApp& app) {
  for (const Dialog& dialog : DIALOGS) {
    bool& open = dialog.open(app);
    if (open) dialog.draw(app, &open);
  }
}

// Escape closes the dialog in front as its close control would.
void close_front_dialog_on_escape(WalletApp& app) {
  if (!key_pressed(ImGuiKey_Escape)) return;
  std::vector<const Dialog*> shown;
  std::vector<const char*> ids;
  for (const Dialog& dialog : DIALOGS) {
    if (!dialog.open(app)) continue;
    shown.push_back(&dialog);
    ids.push_back(dialog.id);
  }
  const std::optional<std::size_t> front = front_dialog(ids);
  if (!front) return;
  // A field being edited lets go first, keeping its text as typed.
  release_secret_edit_state();
  imgui_internals::clear_active_item();
  shown[*front]->close(app);
}

}  // namespace

int repaint_after_ms(const WalletApp& app) {
  if (app.background_pixels.valid()) return BACKGROUND_POLL_INTERVAL_MS;
  // A password check of SHOW PHRASE answers without any input to wake the window.
  const bool waiting = app.busy || app.send_job || app.phrase_window.check.has_value();
  return waiting ? JOB_POLL_INTERVAL_MS : -1;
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
  if (custom_button(tr(app.language, route), {110, 30},
                    {.fill = app.use_tor ? COLOR_ACCENT : COLOR_DARK_BUTTON}) &&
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
  const char* route_line = tr(app.language, app.use_tor ? texts::ROUTE_LINE_TOR : texts::ROUTE_LINE_DIRECT);
  std::optional<tor::BootstrapStatus> bootstrap;
  if (app.busy && app.job_progress) bootstrap = app.job_progress->tor_bootstrap();
  // The status takes what the lines under it leave of the box.
  float below_status = vspace_height(4);
  {
    ScopedFont font(ROUTE_LINE_TEXT_SIZE);
    below_status += ImGui::CalcTextSize(route_line, nullptr, false, pt(width)).y;
  }
  if (bootstrap) below_status += tor_progress_height(app.language, *bootstrap, width);
  draw_status_line(app, width, ImGui::GetContentRegionAvail().y - below_status);
  vspace(4);
  label(route_line, ROUTE_LINE_TEXT_SIZE, COLOR_MUTED, width);
  if (bootstrap) draw_tor_progress(app.language, *bootstrap, width);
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

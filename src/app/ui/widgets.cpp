// Widget helpers over Dear ImGui, recording what they draw.
#include "app/ui/widgets.h"

#include <algorithm>

#include <imgui_stdlib.h>

#include "app/automation/widget_registry.h"
#include "app/ui/fonts.h"
#include "app/ui/imgui_internals.h"
#include "app/ui/keyboard.h"

namespace app {
namespace {

// Wraps Dear ImGui items so that one call lays out, draws, takes input and reports the widget. A
// helper submits its item and then asks about the last item for its rectangle, Enter key and tab
// stop, so those calls must come before another item is submitted. Sizes passed in are points and
// go through pt(); sizes read back from ImGui are already pixels. Font and style pushes last for
// one helper call, or for the life of a ScopedFont.
Rect to_rect(ImVec2 min, ImVec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

}  // namespace

Rect last_item_rect() { return to_rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()); }

ScopedFont::ScopedFont(float size) { ImGui::PushFont(font_for_size(size)); }
ScopedFont::~ScopedFont() { ImGui::PopFont(); }

bool custom_button(const char* text, ImVec2 size, const ButtonStyle& style) {
  ScopedFont font(style.text_size);
  // Measuring and drawing share this end, so a part of the text that is not rendered adds no
  // width. The whole text still forms the ImGui ID and the registry label.
  const char* text_end = imgui_internals::rendered_text_end(text);
  const ImVec2 text_size = ImGui::CalcTextSize(text, text_end);
  const ImVec2 padding = ImGui::GetStyle().FramePadding;
  // `size` is a minimum: styled_button's {0, 30} takes its width from the text plus padding on
  // both sides.
  const ImVec2 button_size{std::max(pt(size.x), text_size.x + 2 * padding.x),
                           std::max(pt(size.y), text_size.y + 2 * padding.y)};

  ImGui::BeginDisabled(!style.enabled);
  // InvisibleButton only gives hit testing and focus; everything visible is painted below over its
  // rectangle.
  const bool clicked = ImGui::InvisibleButton(text, button_size) || enter_pressed_on_last_item();
  ImGui::EndDisabled();
  if (style.enabled) register_tab_stop(false);

  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Draw-list colours do not pick up ImGui's disabled fading, so it is applied by hand: a fill
  // alpha of 205 becomes 92.
  const float alpha = style.enabled ? 1.0f : 0.45f;
  auto faded = [alpha](ImU32 colour) {
    ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
    c.w *= alpha;
    return ImGui::ColorConvertFloat4ToU32(c);
  };
  const float radius = pt(6);
  draw->AddRectFilled(min, max, faded(style.fill), radius);
  // The outline keeps its colour when hovered; keyboard focus adds the
  // theme's focus frame around the button.
  draw->AddRect(min, max, faded(style.outline), radius, 0, pt(1));
  imgui_internals::draw_focus_frame(min, max, imgui_internals::last_item());
  const ImVec2 text_pos{min.x + (max.x - min.x - text_size.x) * 0.5f,
                        min.y + (max.y - min.y - text_size.y) * 0.5f};
  draw->AddText(text_pos, faded(COLOR_WHITE), text, text_end);

  register_widget(WidgetKind::Button, text, to_rect(min, max), style.enabled);
  // Enter is detected outside ImGui's own click handling, so this check keeps a disabled button
  // from ever returning true.
  return clicked && style.enabled;
}

bool styled_button(const char* text, ButtonVariant variant, bool enabled) {
  return custom_button(text, {0, 30},
                       {.fill = variant == ButtonVariant::Accent ? STYLED_ACCENT_FILL : STYLED_NORMAL_FILL,
                        .enabled = enabled});
}

bool plain_button(const char* text, bool enabled, ImVec2 size) {
  ImGui::PushStyleColor(ImGuiCol_Text, THEME_WIDGET_TEXT);
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(text, pt(size)) || enter_pressed_on_last_item();
  ImGui::EndDisabled();
  ImGui::PopStyleColor();
  if (enabled) register_tab_stop(false);
  register_widget(WidgetKind::Button, text, last_item_rect(), enabled);
  return clicked && enabled;
}

namespace {

void draw_text(std::string_view text, float size, ImU32 colour, float wrap_width) {
  ScopedFont font(size);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // The wrap position is an x coordinate in the window, not a width: with the cursor at 20 and a
  // width of 300 pixels, lines break at 320. The pop below must test the same condition to keep
  // the stack balanced.
  if (wrap_width > 0) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(wrap_width));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  if (wrap_width > 0) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace

void label(std::string_view text, float size, ImU32 colour, float wrap_width) {
  draw_text(text, size, colour, wrap_width);
  register_text(text, last_item_rect());
}

void secret_label(const char* name, std::string_view text, float size, ImU32 colour, float wrap_width) {
  draw_text(text, size, colour, wrap_width);
  register_secret(name, text, last_item_rect());
}

namespace {

// Frame padding that makes a one-line field `height` points high.
ImVec2 field_padding(float height) {
  ImVec2 padding = ImGui::GetStyle().FramePadding;
  // A frame is as high as the font plus twice this padding: 40 pixels with a 16 pixel font gives
  // 12. The clamp stops a height below the font size from turning the padding negative.
  if (height > 0) padding.y = std::max(0.0f, (pt(height) - ImGui::GetFontSize()) * 0.5f);
  return padding;
}

}  // namespace

bool text_field(const char* id, std::string* text, float width, float height, ImGuiInputTextFlags flags) {
  ImGui::PushStyleColor(ImGuiCol_Text, THEME_WIDGET_TEXT);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, field_padding(height));
  if (width > 0) ImGui::SetNextItemWidth(pt(width));
  // The "##" keeps ImGui from drawing the id beside the field; the registry gets it without the
  // prefix.
  const std::string hidden_id = std::string("##") + id;
  const bool edited = ImGui::InputText(hidden_id.c_str(), text, flags);
  keep_text_unselected_on_keyboard_entry();
  register_tab_stop(true);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  register_widget(WidgetKind::TextField, id, last_item_rect());
  return edited;
}

void read_only_field(const char* id, std::string_view value, float width, float height) {
  // InputText needs a writable string even when read-only; the copy is rebuilt on each call, so
  // the field follows `value`.
  std::string copy(value);
  text_field(id, &copy, width, height, ImGuiInputTextFlags_ReadOnly);
}

bool check_box(const char* text, bool* value) {
  ImGui::PushStyleColor(ImGuiCol_Text, THEME_WIDGET_TEXT);
  const bool changed = ImGui::Checkbox(text, value);
  ImGui::PopStyleColor();
  register_tab_stop(false);
  register_widget(WidgetKind::CheckBox, text, last_item_rect());
  return changed;
}

float vspace_height(float points) {
  // Gaps shrink with the window below the height they were laid out for.
  const float window_height = ImGui::GetMainViewport()->Size.y;
  // At three quarters of the full height a 20 point gap takes 15 points; at half or less it stays
  // at 10.
  const float scale = std::clamp(window_height / pt(FULL_GAPS_WINDOW_HEIGHT), 0.5f, 1.0f);
  return pt(points) * scale;
}

void vspace(float points) {
  // ImGui adds its item spacing after the dummy, so that is taken off first: a 20 pixel gap with 4
  // pixel spacing needs a 16 pixel dummy.
  const float height = vspace_height(points) - ImGui::GetStyle().ItemSpacing.y;
  if (height > 0) ImGui::Dummy(ImVec2(0, height));
}

void same_row(float points) { ImGui::SameLine(0, pt(points)); }

}  // namespace app

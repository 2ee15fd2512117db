// QR encoding through qrcodegen and painting with Dear ImGui's draw list.
#include "app/ui/qr_code.h"

#include <imgui.h>
#include <qrcodegen.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "app/automation/widget_registry.h"
#include "app/ui/fonts.h"
#include "app/ui/texts.h"
#include "app/ui/theme.h"
#include "app/ui/widgets.h"

namespace app {

talvo::Result<QrModules> encode_qr(std::string_view text) {
  using qrcodegen::QrCode;
  using qrcodegen::QrSegment;
  // makeSegments reads a C string; a text with a zero byte goes as raw bytes.
  std::vector<QrSegment> segments;
  // The std::string copy supplies the terminating zero that a string_view does not promise.
  if (text.find('\0') == std::string_view::npos) {
    segments = QrSegment::makeSegments(std::string(text).c_str());
  } else {
    segments.push_back(QrSegment::makeBytes(std::vector<std::uint8_t>(text.begin(), text.end())));
  }
  try {
    // The version range lets the library take the smallest that fits, and -1 leaves the choice of
    // mask to it. Without boostEcl=false it could raise the level above MEDIUM when there is room.
    const QrCode code = QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, QrCode::MIN_VERSION,
                                               QrCode::MAX_VERSION, -1, /*boostEcl=*/false);
    QrModules modules;
    modules.size = code.getSize();
    modules.dark.resize(static_cast<std::size_t>(modules.size) * modules.size);
    for (int row = 0; row < modules.size; ++row) {
      for (int column = 0; column < modules.size; ++column) {
        // getModule() takes x before y, so the column goes first, while `dark` is stored row by
        // row.
        modules.dark[static_cast<std::size_t>(row) * modules.size + column] = code.getModule(column, row);
      }
    }
    return modules;
  } catch (const qrcodegen::data_too_long& error) {
    return talvo::fail(error.what());
  } catch (const std::length_error& error) {  // a segment longer than any version holds
    return talvo::fail(error.what());
  }
}

std::vector<Rect> qr_dark_module_rects(const QrModules& qr, float x, float y, float side) {
  std::vector<Rect> rects;
  // The quiet zone counts on both sides: a 21-module code in a side of 290 gives 290 / 29 = 10 per
  // module, and the first one starts 40 in from the corner.
  const float module = side / static_cast<float>(qr.size + 2 * QR_QUIET_ZONE_MODULES);
  for (int row = 0; row < qr.size; ++row) {
    for (int column = 0; column < qr.size; ++column) {
      if (!qr.at(row, column)) continue;
      rects.push_back({x + (column + QR_QUIET_ZONE_MODULES) * module,
                       y + (row + QR_QUIET_ZONE_MODULES) * module, module + 0.25f, module + 0.25f});
    }
  }
  return rects;
}

std::vector<Rect> qr_whole_pixel_module_rects(const QrModules& qr, float x, float y, float side) {
  std::vector<Rect> rects;
  const int with_quiet_zone = qr.size + 2 * QR_QUIET_ZONE_MODULES;
  // For 21 modules in 200 pixels, 200 / 29 is floored to 6. A side too small for one pixel per
  // module still gets 1, and the quiet zone narrows instead.
  const float module = std::max(1.0f, std::floor(side / static_cast<float>(with_quiet_zone)));
  // Centres the code without its quiet zone: (200 - 6 * 21) / 2 = 37 pixels, at least the 24 that
  // four modules need. The floor keeps module edges on whole pixels when x and y are whole.
  const float offset = std::floor((side - module * static_cast<float>(qr.size)) / 2);
  for (int row = 0; row < qr.size; ++row) {
    for (int column = 0; column < qr.size; ++column) {
      if (!qr.at(row, column)) continue;
      rects.push_back({x + offset + static_cast<float>(column) * module,
                       y + offset + static_cast<float>(row) * module, module, module});
    }
  }
  return rects;
}

void draw_sharp_qr_code(std::string_view text, float side, const char* id) {
  auto qr = encode_qr(text);
  // On failure only the label is drawn: no square is reserved and no image registered under `id`.
  if (!qr) {
    label(texts::QR_ERROR, DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
    return;
  }
  // Scaling can leave a fraction, as 150 points at scale 1.25 make 187.5 pixels; side and origin
  // are both floored because qr_whole_pixel_module_rects() needs whole numbers.
  const float side_px = std::floor(pt(side));
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const ImVec2 origin{std::floor(cursor.x), std::floor(cursor.y)};
  // Reserves the square in the layout. It moves the cursor, so the origin is read before it.
  ImGui::Dummy(ImVec2(side_px, side_px));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Painted before the modules, as later shapes cover earlier ones; what stays white around them
  // is the quiet zone.
  draw->AddRectFilled(origin, ImVec2(origin.x + side_px, origin.y + side_px), COLOR_WHITE);
  for (const Rect& r : qr_whole_pixel_module_rects(*qr, origin.x, origin.y, side_px)) {
    draw->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), IM_COL32(0, 0, 0, 255));
  }
  register_widget(WidgetKind::Image, id, {origin.x, origin.y, side_px, side_px});
}

void draw_qr_code(std::string_view text, float side) {
  auto qr = encode_qr(text);
  if (!qr) {
    label(texts::QR_ERROR, DEFAULT_FONT_SIZE, THEME_LABEL_TEXT);
    return;
  }
  // Side and origin may be fractional here: the overlap from qr_dark_module_rects() closes the
  // seams that unaligned edges would show.
  const float side_px = pt(side);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(side_px, side_px));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(origin, ImVec2(origin.x + side_px, origin.y + side_px), COLOR_WHITE);
  for (const Rect& r : qr_dark_module_rects(*qr, origin.x, origin.y, side_px)) {
    draw->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), IM_COL32(0, 0, 0, 255));
  }
  register_widget(WidgetKind::Image, "QR", {origin.x, origin.y, side_px, side_px});
}

}  // namespace app

// QR codes as the window paints them, read back with zbarimg, an independent
// decoder: the triangles Dear ImGui was given for a rectangle of the last
// frame are filled into grey pixels, as a renderer would, and the picture is
// handed to the decoder.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/layout.h"
#include "child_process.h"
#include "platform/file_io.h"

namespace app::testing {

inline bool zbar_available() { return !std::string_view(TALVO_ZBARIMG).ends_with("NOTFOUND"); }

// Grey pixels, row-major, 0 black to 255 white.
struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

// What zbarimg reads in `picture`, line breaks at the end removed; empty when
// it finds no code.
inline std::string zbar_decode(const GreyPicture& picture) {
  // Below the build folder: a path the decoder reads also when it is a Linux
  // program started from Windows under Wine.
  static int serial = 0;
  const std::filesystem::path image = std::filesystem::path(TALVO_BINARY_DIR) / "test-tmp" /
                                      ("talvo-qr-" + std::to_string(platform::current_process_id()) + "-" +
                                       std::to_string(serial++) + ".pgm");
  std::filesystem::create_directories(image.parent_path());
  {
    std::ofstream out(image, std::ios::binary);
    out << "P5\n" << picture.width << " " << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.pixels.data()),
              static_cast<std::streamsize>(picture.pixels.size()));
  }
  talvo::test::ChildProcess zbarimg({TALVO_ZBARIMG, "--quiet", "--raw", image.generic_string()});
  zbarimg.close_stdin();
  std::string decoded = zbarimg.read_to_end(std::chrono::seconds(30));
  zbarimg.wait(std::chrono::seconds(10));
  std::filesystem::remove(image);
  while (!decoded.empty() && decoded.back() == '\n') decoded.pop_back();
  return decoded;
}

// The last frame's drawing inside `area` (window pixels), on a white margin
// of `margin` pixels around it, as a phone sees a code on the screen: every triangle of the draw data, in
// drawing order, filled with its first vertex's colour blended by its alpha. A pixel is covered when its
// centre is inside the triangle. Textures are ignored, which is right for the flat rectangles a QR code is
// made of.
inline GreyPicture paint_area(const Rect& area, int margin = 16) {
  const int x0 = static_cast<int>(std::floor(area.x));
  const int y0 = static_cast<int>(std::floor(area.y));
  const int x1 = static_cast<int>(std::ceil(area.x + area.width));
  const int y1 = static_cast<int>(std::ceil(area.y + area.height));
  GreyPicture picture;
  picture.width = x1 - x0 + 2 * margin;
  picture.height = y1 - y0 + 2 * margin;
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 255);
  const ImDrawData* data = ImGui::GetDrawData();
  if (data == nullptr) return picture;
  const auto edge = [](ImVec2 a, ImVec2 b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  };
  for (int list = 0; list < data->CmdListsCount; ++list) {
    const ImDrawList* draw = data->CmdLists[list];
    for (const ImDrawCmd& cmd : draw->CmdBuffer) {
      if (cmd.UserCallback != nullptr) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert& a = draw->VtxBuffer[cmd.VtxOffset + draw->IdxBuffer[cmd.IdxOffset + i]];
        const ImDrawVert& b = draw->VtxBuffer[cmd.VtxOffset + draw->IdxBuffer[cmd.IdxOffset + i + 1]];
        const ImDrawVert& c = draw->VtxBuffer[cmd.VtxOffset + draw->IdxBuffer[cmd.IdxOffset + i + 2]];
        const ImVec4 colour = ImGui::ColorConvertU32ToFloat4(a.col);
        const float grey = (0.299f * colour.x + 0.587f * colour.y + 0.114f * colour.z) * 255;
        const float area2 = edge(a.pos, b.pos, c.pos.x, c.pos.y);
        if (area2 == 0) continue;
        // Only inside `area`: the margin stays white.
        const int min_x = std::max(x0, static_cast<int>(std::floor(std::min({a.pos.x, b.pos.x, c.pos.x}))));
        const int max_x =
            std::min(x1 - 1, static_cast<int>(std::ceil(std::max({a.pos.x, b.pos.x, c.pos.x}))));
        const int min_y = std::max(y0, static_cast<int>(std::floor(std::min({a.pos.y, b.pos.y, c.pos.y}))));
        const int max_y =
            std::min(y1 - 1, static_cast<int>(std::ceil(std::max({a.pos.y, b.pos.y, c.pos.y}))));
        for (int y = min_y; y <= max_y; ++y) {
          for (int x = min_x; x <= max_x; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            const float w0 = edge(b.pos, c.pos, px, py) / area2;
            const float w1 = edge(c.pos, a.pos, px, py) / area2;
            const float w2 = edge(a.pos, b.pos, px, py) / area2;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            unsigned char& pixel =
                picture.pixels[static_cast<std::size_t>(y - (y0 - margin)) * picture.width +
                               (x - (x0 - margin))];
            pixel = static_cast<unsigned char>(std::lround(colour.w * grey + (1 - colour.w) * pixel));
          }
        }
      }
    }
  }
  return picture;
}

// The code painted at `area` in the last frame, as zbarimg reads it.
inline std::string decode_painted_code(const Rect& area) { return zbar_decode(paint_area(area)); }

}  // namespace app::testing

// QR codes for the support dialog and the receive window: encoding a text at
// error-correction level M and painting it as a white square with a 4-module
// quiet zone.
#pragma once

#include <string_view>
#include <vector>

#include "app/ui/layout.h"
#include "platform/result.h"

namespace app {

inline constexpr int QR_QUIET_ZONE_MODULES = 4;

struct QrModules {
  int size = 0;            // modules per side
  std::vector<bool> dark;  // row-major, size * size
  bool at(int row, int column) const { return dark[static_cast<std::size_t>(row) * size + column]; }
};

// Encodes the UTF-8 bytes of `text` at level M, smallest version, cheapest
// segment modes (no boosting of the level). Fails when the text is too long
// for any version.
talvo::Result<QrModules> encode_qr(std::string_view text);

// Where the dark modules go inside a square of side `side` at (x, y): module
// size side / (N + 8), each dark module 0.25 larger so neighbours overlap and no
// hairline gaps show.
std::vector<Rect> qr_dark_module_rects(const QrModules& qr, float x, float y, float side);

// Paints the QR code of `text` in a `side` x `side` point square at the cursor,
// or the label "QR error" when the text cannot be encoded.
void draw_qr_code(std::string_view text, float side);

// Where the dark modules go inside a square of side `side` pixels at (x, y),
// both whole numbers: every module the same whole number of pixels, the
// largest that leaves the 4-module quiet zone, and the code centred, so the
// code is sharp on screen at any size of the square.
std::vector<Rect> qr_whole_pixel_module_rects(const QrModules& qr, float x, float y, float side);

// Paints the QR code of `text` with whole-pixel modules in a white square of
// `side` points at the cursor, registered as an image named `id`; or the
// label "QR error" when the text cannot be encoded.
void draw_sharp_qr_code(std::string_view text, float side, const char* id);

}  // namespace app

// The compiled-in background picture, decoded into RGBA pixels for upload as a
// texture. Decoding only; the texture itself is made by whoever owns the
// renderer (see create_app), so this code runs without a GPU.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/result.h"

namespace app {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top-down
};

// Decodes a JPEG (or any format stb_image reads) into 8-bit RGBA, alpha 255.
talvo::Result<RgbaImage> decode_image(std::span<const unsigned char> encoded);

// The embedded background; stops the program with "embedded TALVO background
// must decode" if it does not, which the asset as shipped never does.
RgbaImage decode_background();

}  // namespace app

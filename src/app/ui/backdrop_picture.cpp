// JPEG decoding of the background through stb_image. This file holds the one
// stb_image implementation of the program.
#include "app/ui/backdrop_picture.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/ui/embedded_assets.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

namespace app {

// Turns compressed image bytes into an RgbaImage that owns its pixels. decode_image reports bad
// input as an error, while decode_background passes it the embedded picture and aborts on failure.
talvo::Result<RgbaImage> decode_image(std::span<const unsigned char> encoded) {
  // stb_image takes the length as an int, so a larger span would not survive the cast below.
  if (encoded.empty() || encoded.size() > INT_MAX) return talvo::fail("image data has an unusable size");
  int width = 0;
  int height = 0;
  int components = 0;
  stbi_uc* pixels = stbi_load_from_memory(encoded.data(), static_cast<int>(encoded.size()), &width, &height,
                                          &components, 4);
  if (pixels == nullptr) return talvo::fail(std::string("cannot decode image: ") + stbi_failure_reason());
  RgbaImage image{width, height, {}};
  // Four channels were requested, so a 2 by 3 picture gives 24 bytes whatever the file holds.
  // Casting width first keeps the product in size_t.
  image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return image;
}

RgbaImage decode_background() {
  auto image = decode_image(embedded_background_jpeg());
  if (!image) {
    std::fputs("embedded TALVO background must decode\n", stderr);
    std::abort();
  }
  return std::move(*image);
}

}  // namespace app

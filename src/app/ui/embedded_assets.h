// The files compiled into the program: the background picture and the font.
// Their bytes are generated at build time from assets/ (cmake/EmbedFile.cmake).
#pragma once

#include <cstddef>
#include <span>

namespace talvo::embedded {
extern const unsigned char background_jpg[];
extern const std::size_t background_jpg_size;
extern const unsigned char dejavu_sans_ttf[];
extern const std::size_t dejavu_sans_ttf_size;
}  // namespace talvo::embedded

namespace app {

inline std::span<const unsigned char> embedded_background_jpeg() {
  return {talvo::embedded::background_jpg, talvo::embedded::background_jpg_size};
}

inline std::span<const unsigned char> embedded_font_ttf() {
  return {talvo::embedded::dejavu_sans_ttf, talvo::embedded::dejavu_sans_ttf_size};
}

}  // namespace app

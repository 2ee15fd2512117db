#include "platform/startup_error.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/utf16_win.h"

namespace platform {

void report_startup_error(std::string_view reason) {
  const std::string text = STARTUP_ERROR_PREFIX + std::string(reason);
  // Still written to stderr: a console or a redirect may be attached.
  std::fputs((text + "\n").c_str(), stderr);
  std::fflush(stderr);
  MessageBoxW(nullptr, utf8_to_utf16(text).c_str(), L"TALVO WALLET", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace platform

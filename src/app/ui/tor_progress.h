// The header's Tor progress: while a wallet job starts Tor, a line with the
// bootstrap percentage and Tor's phase tag over a thin bar. It sits under the
// route line and leaves the status text above it as it is.
#pragma once

#include "app/ui/texts.h"
#include "tor/bootstrap.h"

namespace app {

// Height of the bar in points.
inline constexpr float TOR_PROGRESS_BAR_HEIGHT = 4;

// "Tor bootstrap 45% · handshake_done" (without the tag while Tor names none).
std::string tor_progress_text(Language language, const tor::BootstrapStatus& status);

// Draws the line and the bar, `width` points wide, into the current window.
// Progress over 100 is drawn as 100.
void draw_tor_progress(Language language, const tor::BootstrapStatus& status, float width);

// The pixels draw_tor_progress takes, so the header can keep room for it.
float tor_progress_height(Language language, const tor::BootstrapStatus& status, float width);

}  // namespace app

// For end-to-end tests of the real window: the frame's widget registry written
// to a file, so a script driving the window with synthetic input can find a
// widget by its visible label instead of guessing coordinates.
//
// Only the program's test hook uses it: with TALVO_WALLET_WIDGET_DUMP naming a
// file, the program rewrites that file after every frame whose registry
// changed. Never set in normal use; labels of secret fields are ids, never
// their contents, and a recovery phrase on screen appears only by its name
// ("backup_phrase", "shown_phrase") and the SHA-256 of its text.
#pragma once

#include <filesystem>
#include <string>

namespace app {

inline constexpr const char* WIDGET_DUMP_VARIABLE = "TALVO_WALLET_WIDGET_DUMP";

// One line per widget of the last frame, in drawing order:
//   kind <TAB> x <TAB> y <TAB> width <TAB> height <TAB> enabled <TAB> pointer
//   <TAB> editing <TAB> label [<TAB> digest]
// with window coordinates in pixels; enabled, pointer (the mouse was over it
// this frame) and editing (a text field with the keyboard) are 1 or 0; a
// secret drawn on screen adds the SHA-256 of its text in hex. Line
// breaks inside labels become spaces. Then one label line per row of each
// clipped list (register_list_labels), rows out of view included.
std::string format_widget_registry();

// Writes format_widget_registry() to `file` through a temporary file and a
// rename (platform::replace_file), so a reader never sees half a frame;
// skipped when unchanged. The file is readable by its owner only, the
// temporary file is created new under a random name, and a link at `file` is
// refused (reported once on standard error), never written through.
void write_widget_dump(const std::filesystem::path& file);

}  // namespace app

// Every text the user sees, as a (Russian, English) pair, in one table
// (text_pairs.inc).
//
// Screens pick the pair's side by the current language at the moment they draw
// or compose a text, so labels switch at once while a status line keeps the
// language it was written in. Texts that read the same in both languages
// ("EN", "BITCOIN MAINNET", ...) are plain constants at the end.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "app/ui/status_detail.h"

namespace app {

enum class Language { Russian, English };

struct Text {
  const char* ru;
  const char* en;
};

// The side of `text` for `language`.
constexpr const char* tr(Language language, const Text& text) {
  return language == Language::Russian ? text.ru : text.en;
}

// The localised prefix, then `separator`, then the detail as status_detail
// shows it (the whole detail goes to the standard error stream when cut).
std::string tr_with_detail(Language language, const Text& prefix, const char* separator,
                           const std::string& detail);

// The side of `text` for `language` with each "{}" replaced by the next of
// `values`, in order; a "{}" beyond the values stays as it is.
std::string tr_filled(Language language, const Text& text, std::initializer_list<std::string_view> values);

// The same line, and the prefix, `separator` and whole_detail(detail) behind
// it, for the status details window.
StatusWithWhole tr_with_whole_detail(Language language, const Text& prefix, const char* separator,
                                     const std::string& detail);

namespace texts {

// Every pair, one constant each, from the one list of them.
#define TALVO_TEXT(name, ru, en) inline constexpr Text name{ru, en};
#include "app/ui/text_pairs.inc"
#undef TALVO_TEXT

// Russian only, shown at start.
inline constexpr const char* STATUS_READY = "Готов к запуску";

// The same in both languages.
inline constexpr const char* LANGUAGE_CODE_EN = "EN";
inline constexpr const char* LANGUAGE_CODE_RU = "RU";
inline constexpr const char* NETWORK_BITCOIN_MAINNET = "BITCOIN MAINNET";
inline constexpr const char* NETWORK_SIGNET_TEST = "SIGNET TEST";
inline constexpr const char* NETWORK_BITCOIN_SIGNET = "BITCOIN SIGNET";
inline constexpr const char* BACKEND = "Backend";
inline constexpr const char* CHANGE_ADDRESS = "Change address";
inline constexpr const char* QR_ERROR = "QR error";
inline constexpr const char* SEPARATOR_COLON = ": ";
inline constexpr const char* SEPARATOR_DOT = " · ";

// Every pair of the table, for checks over the whole of it.
std::span<const Text> all_pairs();

}  // namespace texts
}  // namespace app

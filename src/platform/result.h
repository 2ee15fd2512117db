// The error value every fallible operation returns: one human-readable English
// message. Screens add a localised prefix; lower layers pass texts through.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace talvo {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace talvo

// The error value every fallible operation returns: one human-readable English
// message and the kind of failure. Screens add a localised prefix; lower
// layers pass texts through. Callers that act on a failure look at its kind,
// never at its text.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace talvo {

enum class ErrorKind {
  invalid,    // bad input or data, the default
  cancelled,  // stopped by the user's cancel
  timeout,    // a time limit passed
  server,     // a server refused or answered with something unusable
  io,         // a connection, file or process failed
  // A server answered a request that changes something (a broadcast) in a
  // way that neither confirms nor refuses it: it may have taken effect.
  unknown_outcome,
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::invalid;
  // What a wrapper's message stands in front of: the failure underneath,
  // kept for diagnostics when a wrapper reports it otherwise.
  std::string cause{};
};

// std::expected under a name of its own, so that every ignored result is a
// compiler warning.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{std::move(message), kind});
}

}  // namespace talvo

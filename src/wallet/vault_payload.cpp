/*
 * Writes and reads the small JSON object that holds a wallet's phrase and network. The writer
 * makes one pass, escaping the phrase into a buffer sized for the worst case. The reader is a
 * recursive-descent parser around one cursor, at_, that moves only forward: read() walks the
 * top-level object, decodes the two fields it knows, and checks but discards the rest. It ends
 * with both fields or with the first error. As the cursor is not set back, a reader serves for one
 * pass.
 */
#include "wallet/vault_payload.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/utf8.h"

namespace wallet {
namespace {

constexpr const char* UNTERMINATED_STRING = "unterminated string";
constexpr const char* UNPAIRED_SURROGATE = "unpaired surrogate";
constexpr const char* INVALID_NUMBER = "invalid number";
constexpr const char* INVALID_VALUE = "invalid value";
constexpr const char* EXPECTED_COLON = "expected ':'";
constexpr const char* EXPECTED_OBJECT_END = "expected ',' or '}'";

// Bounds the recursion of skip_value, so deeply nested input ends in an error and not in an
// exhausted stack. An unknown member's value starts at depth 1: 64 arrays inside one another pass
// if the innermost is empty, while a value inside it would be at depth 65 and fail.
constexpr int max_depth = 64;

// A strict RFC 8259 reader over one buffer. Strings are decoded into wiped
// buffers; errors name the byte offset only.
class PayloadReader {
 public:
  // Keeps a view and no copy, so the text must outlive the reader.
  explicit PayloadReader(std::string_view text) : text_(text) {}

  talvo::Result<VaultPayload> read() {
    skip_space();
    if (!consume('{')) return error("expected an object");
    std::vector<std::string> seen;  // member names, for repeats
    std::optional<platform::SecretBuffer> mnemonic;
    std::optional<bitcoin::NetworkKind> network;
    skip_space();
    // An empty object skips the loop and fails further down for its missing mnemonic.
    if (!consume('}')) {
      for (;;) {
        skip_space();
        auto name = read_string();
        if (!name) return std::unexpected(name.error());
        std::string key(name->as_string_view());
        for (const auto& s : seen)
          if (s == key) return fail_text("duplicate field \"" + printable(key) + "\"");
        seen.push_back(key);
        skip_space();
        if (!consume(':')) return error(EXPECTED_COLON);
        skip_space();
        if (key == "mnemonic") {
          auto value = read_string_value("mnemonic");
          if (!value) return std::unexpected(value.error());
          mnemonic = std::move(*value);
        } else if (key == "network") {
          auto value = read_string_value("network");
          if (!value) return std::unexpected(value.error());
          auto kind = bitcoin::network_from_name(value->as_string_view());
          if (!kind)
            return fail_text("unknown network \"" + printable(value->as_string_view()) +
                             "\", expected \"bitcoin\" or \"signet\"");
          network = *kind;
        } else {
          // An unknown member is accepted in any order with the others, but its value must still
          // be well-formed JSON.
          auto skipped = skip_value(1);
          if (!skipped) return std::unexpected(skipped.error());
        }
        skip_space();
        // The loop then demands another name, so a trailing comma as in {"a":1,} fails in
        // read_string.
        if (consume(',')) continue;
        if (consume('}')) break;
        return error(EXPECTED_OBJECT_END);
      }
    }
    skip_space();
    if (at_ != text_.size()) return error("trailing characters after the object");
    if (!mnemonic) return fail_text("missing field \"mnemonic\"");
    if (!network) return fail_text("missing field \"network\"");
    return VaultPayload{std::move(*mnemonic), *network};
  }

 private:
  // Prepares payload text for an error message. Bytes outside printable ASCII become '?', one for
  // each byte, so cutting at 32 cannot leave half a character: a name of 40 bytes shows 32
  // characters and "...".
  static std::string printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 32)) {
      auto u = static_cast<unsigned char>(c);
      out.push_back(u >= 32 && u < 127 ? c : '?');
    }
    if (s.size() > 32) out += "...";
    return out;
  }

  std::unexpected<talvo::Error> fail_text(const std::string& what) const {
    return talvo::fail("invalid vault payload: " + what);
  }
  // The offset is the cursor at the time of the call, which can lie behind the fault: an invalid
  // escape is reported from just after its letter.
  std::unexpected<talvo::Error> error(const std::string& what) const {
    return fail_text(what + " at byte " + std::to_string(at_));
  }

  // Moves the cursor only on a match, so callers can try one character after another. At the end
  // of the text it is simply false.
  bool consume(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  // Tests for the quote itself so that a wrong type is reported with the field's name; read_string
  // would give only an offset.
  talvo::Result<platform::SecretBuffer> read_string_value(const char* field) {
    if (at_ >= text_.size() || text_[at_] != '"')
      return fail_text(std::string("field \"") + field + "\" must be a string");
    return read_string();
  }

  // Encodes one code point in one to four bytes: 0xE9 becomes 0xC3 0xA9, from 0xC0 | 3 and 0x80 |
  // 0x29. Surrogates must not get here, as they would come out as invalid UTF-8; the caller has
  // already paired or refused them.
  static void append_utf8(platform::SecretBuffer& out, std::uint32_t c) {
    if (c < 0x80) {
      (void)out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
      (void)out.push_back(static_cast<std::uint8_t>(0xc0 | c >> 6));
      (void)out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
      (void)out.push_back(static_cast<std::uint8_t>(0xe0 | c >> 12));
      (void)out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3f)));
      (void)out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3f)));
    } else {
      (void)out.push_back(static_cast<std::uint8_t>(0xf0 | c >> 18));
      (void)out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3f)));
      (void)out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3f)));
      (void)out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3f)));
    }
  }

  std::optional<std::uint32_t> read_hex4() {
    // The cursor never passes the end, so the subtraction cannot wrap.
    if (text_.size() - at_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return std::nullopt;
    }
    return value;
  }

  // A string token, decoded; `at_` is on the opening quote.
  talvo::Result<platform::SecretBuffer> read_string() {
    if (!consume('"')) return error("expected a string");
    // Decoding never makes a string longer than its JSON text.
    platform::SecretBuffer out(text_.size() - at_);
    for (;;) {
      if (at_ >= text_.size()) return error(UNTERMINATED_STRING);
      auto c = static_cast<unsigned char>(text_[at_]);
      // Looking at single bytes is enough here: each byte of a multi-byte UTF-8 character is 0x80
      // or above, so none can be taken for a quote, a backslash or a control character.
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) return error("control character in string");
      if (c == '\\') {
        ++at_;
        if (at_ >= text_.size()) return error(UNTERMINATED_STRING);
        char e = text_[at_++];
        switch (e) {
          case '"':
            (void)out.push_back('"');
            break;
          case '\\':
            (void)out.push_back('\\');
            break;
          case '/':
            (void)out.push_back('/');
            break;
          case 'b':
            (void)out.push_back('\b');
            break;
          case 'f':
            (void)out.push_back('\f');
            break;
          case 'n':
            (void)out.push_back('\n');
            break;
          case 'r':
            (void)out.push_back('\r');
            break;
          case 't':
            (void)out.push_back('\t');
            break;
          case 'u': {
            auto unit = read_hex4();
            if (!unit) return error("invalid \\u escape");
            std::uint32_t code = *unit;
            // A low half is valid only straight after a high one, and that pair is consumed as a
            // whole below.
            if (code >= 0xdc00 && code <= 0xdfff) return error(UNPAIRED_SURROGATE);
            if (code >= 0xd800 && code <= 0xdbff) {
              if (!consume('\\') || !consume('u')) return error(UNPAIRED_SURROGATE);
              auto low = read_hex4();
              if (!low || *low < 0xdc00 || *low > 0xdfff) return error(UNPAIRED_SURROGATE);
              code = 0x10000 + ((code - 0xd800) << 10) + (*low - 0xdc00);
            }
            append_utf8(out, code);
            break;
          }
          default:
            return error("invalid escape");
        }
        continue;
      }
      // Unescaped text is checked and copied one whole character at a time, with its bytes
      // unchanged.
      platform::Utf8Decoded decoded = platform::decode_utf8_at(text_, at_);
      if (!decoded.valid) return error("invalid UTF-8");
      (void)out.append(text_.substr(at_, decoded.length));
      at_ += decoded.length;
    }
  }

  // Checks the grammar without computing a value, so neither size nor precision matters: 0 and
  // -1.5e+3 pass, 01 and 1. do not.
  talvo::Result<void> skip_number() {
    consume('-');
    auto digits = [&] {
      std::size_t start = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - start;
    };
    std::size_t start = at_;
    std::size_t whole = digits();
    // Reached with a lone minus sign, as a digit or a minus is what led here.
    if (whole == 0) return error(INVALID_VALUE);
    if (whole > 1 && text_[start] == '0') return error(INVALID_NUMBER);
    if (consume('.') && digits() == 0) return error(INVALID_NUMBER);
    if (consume('e') || consume('E')) {
      // The minus is tried only when there is no plus, so one sign at most is taken and 1e+-5
      // fails for want of digits.
      if (!consume('+')) consume('-');
      if (digits() == 0) return error(INVALID_NUMBER);
    }
    return {};
  }

  // Moves past one value of any type, checking it on the way. The cursor must already be on its
  // first character, since leading space is not skipped here; space after the value is left to the
  // caller.
  talvo::Result<void> skip_value(int depth) {
    if (depth > max_depth) return error("nesting too deep");
    if (at_ >= text_.size()) return error("unexpected end");
    char c = text_[at_];
    if (c == '"') {
      // Decoded into a buffer that is then thrown away, so skipped strings meet the same rules as
      // those that are kept.
      auto s = read_string();
      if (!s) return std::unexpected(s.error());
      return {};
    }
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++at_;
      skip_space();
      if (consume(close)) return {};
      for (;;) {
        skip_space();
        // Objects and arrays share this loop; an object only has a name and a colon to read before
        // each value.
        if (c == '{') {
          auto name = read_string();
          if (!name) return std::unexpected(name.error());
          skip_space();
          if (!consume(':')) return error(EXPECTED_COLON);
          skip_space();
        }
        auto inner = skip_value(depth + 1);
        if (!inner) return inner;
        skip_space();
        if (consume(',')) continue;
        if (consume(close)) return {};
        return error(c == '{' ? EXPECTED_OBJECT_END : "expected ',' or ']'");
      }
    }
    // Only the beginning is matched. In nullx the x is left over and fails when the caller looks
    // for a comma or a closing bracket.
    for (std::string_view literal : {"true", "false", "null"}) {
      if (text_.substr(at_, literal.size()) == literal) {
        at_ += literal.size();
        return {};
      }
    }
    if (c == '-' || (c >= '0' && c <= '9')) return skip_number();
    return error(INVALID_VALUE);
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// Produces what PayloadReader accepts, with the phrase first. Only the phrase is escaped: the
// network name goes in as it is, so it must not hold a quote, a backslash or a control character.
platform::SecretBuffer write_vault_payload(std::string_view mnemonic, bitcoin::NetworkKind network) {
  constexpr std::string_view head = "{\"mnemonic\":\"";
  constexpr std::string_view middle = "\",\"network\":\"";
  std::string_view name = bitcoin::network_name(network);
  // An escaped character takes at most six bytes (\u00XX).
  platform::SecretBuffer out(head.size() + 6 * mnemonic.size() + middle.size() + name.size() + 2);
  (void)out.append(head);
  constexpr char hex[] = "0123456789abcdef";
  for (char ch : mnemonic) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        (void)out.append(std::string_view("\\\""));
        break;
      case '\\':
        (void)out.append(std::string_view("\\\\"));
        break;
      case '\b':
        (void)out.append(std::string_view("\\b"));
        break;
      case '\f':
        (void)out.append(std::string_view("\\f"));
        break;
      case '\n':
        (void)out.append(std::string_view("\\n"));
        break;
      case '\r':
        (void)out.append(std::string_view("\\r"));
        break;
      case '\t':
        (void)out.append(std::string_view("\\t"));
        break;
      default:
        if (c < 0x20) {
          const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
          (void)out.append(std::string_view(escaped, 6));
        } else {
          (void)out.push_back(c);
        }
    }
  }
  (void)out.append(middle);
  (void)out.append(name);
  (void)out.append(std::string_view("\"}"));
  return out;
}

// The result owns its decoded phrase and does not point into the JSON text, which the caller may
// therefore drop right after the call, as open_vault does.
talvo::Result<VaultPayload> read_vault_payload(std::string_view json) { return PayloadReader(json).read(); }

}  // namespace wallet

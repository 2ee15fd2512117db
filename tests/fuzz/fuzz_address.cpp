// Addresses typed as the recipient of a payment, and the text form of output
// scripts, on both networks. An address that parses must name a script whose
// own address parses back to the same script.
#include <algorithm>

#include "bitcoin/address.h"
#include "fuzz_check.h"
#include "platform/white_space.h"

namespace {

void check_network(std::string_view text, bitcoin::ByteView raw, bitcoin::NetworkKind network) {
  if (const auto script = bitcoin::parse_address(text, network)) {
    const auto shown = bitcoin::address_from_script(*script, network);
    FUZZ_CHECK(shown.has_value());
    const auto again = bitcoin::parse_address(*shown, network);
    FUZZ_CHECK(again && *again == *script);
  } else {
    FUZZ_CHECK(!script.error().message.empty());
  }
  // The same bytes taken as an output script.
  if (const auto shown = bitcoin::address_from_script(raw, network)) {
    const auto script = bitcoin::parse_address(*shown, network);
    FUZZ_CHECK(script && bitcoin::ByteView(*script).size() == raw.size() &&
               std::equal(raw.begin(), raw.end(), script->begin()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = platform::trim_white_space(fuzz::as_text(data, size));
  const bitcoin::ByteView raw(data, size);
  check_network(text, raw, bitcoin::NetworkKind::Bitcoin);
  check_network(text, raw, bitcoin::NetworkKind::Signet);
  return 0;
}

// Output scripts of the standard address forms.
#pragma once

#include <cstdint>
#include <optional>

#include "bitcoin/bytes.h"

namespace bitcoin {

// Opcodes used by the standard output scripts.
namespace op {
constexpr std::uint8_t OP_0 = 0x00;
constexpr std::uint8_t OP_1 = 0x51;
constexpr std::uint8_t OP_DUP = 0x76;
constexpr std::uint8_t OP_EQUAL = 0x87;
constexpr std::uint8_t OP_EQUALVERIFY = 0x88;
constexpr std::uint8_t OP_HASH160 = 0xa9;
constexpr std::uint8_t OP_CHECKSIG = 0xac;
}  // namespace op

// OP_n <program>, for witness versions 0 to 16 and programs of 2 to 40 bytes.
inline Bytes witness_program_script(int version, ByteView program) {
  Bytes script;
  script.reserve(2 + program.size());
  script.push_back(version == 0 ? op::OP_0 : static_cast<std::uint8_t>(op::OP_1 + version - 1));
  script.push_back(static_cast<std::uint8_t>(program.size()));
  script.insert(script.end(), program.begin(), program.end());
  return script;
}

inline Bytes p2wpkh_script(const Hash160& key_hash) { return witness_program_script(0, key_hash); }
inline Bytes p2wsh_script(const Hash256& script_hash) { return witness_program_script(0, script_hash); }

inline Bytes p2pkh_script(const Hash160& key_hash) {
  Bytes script{op::OP_DUP, op::OP_HASH160, 20};
  script.insert(script.end(), key_hash.begin(), key_hash.end());
  script.push_back(op::OP_EQUALVERIFY);
  script.push_back(op::OP_CHECKSIG);
  return script;
}

inline Bytes p2sh_script(const Hash160& script_hash) {
  Bytes script{op::OP_HASH160, 20};
  script.insert(script.end(), script_hash.begin(), script_hash.end());
  script.push_back(op::OP_EQUAL);
  return script;
}

struct ScriptWitnessProgram {
  int version;
  ByteView program;  // points into the script
};

// The witness version and program of a script of the form OP_n <2..40 bytes>.
inline std::optional<ScriptWitnessProgram> witness_program_of(ByteView script) {
  if (script.size() < 4 || script.size() > 42) return std::nullopt;
  int version;
  if (script[0] == op::OP_0)
    version = 0;
  else if (script[0] >= op::OP_1 && script[0] <= op::OP_1 + 15)
    version = script[0] - op::OP_1 + 1;
  else
    return std::nullopt;
  if (script[1] + 2u != script.size()) return std::nullopt;
  return ScriptWitnessProgram{version, script.subspan(2)};
}

}  // namespace bitcoin

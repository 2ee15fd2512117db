// Independent checker of a signed transaction, built only on audited JavaScript
// libraries (@scure/btc-signer for parsing and BIP143 signature hashes,
// @noble/curves for ECDSA). It knows nothing of the wallet's own code, so a
// verdict from here is a second opinion on what the wallet produced.
//
// Checked: the transaction parses completely, every input spends a pay-to-
// witness-public-key-hash output whose key matches, its signature is strict DER,
// low-S, SIGHASH_ALL and valid for the BIP143 hash, and the outputs do not
// spend more than the inputs bring. Anything else is refused with a reason.

import { RawTx, Transaction, OutScript } from '@scure/btc-signer';
import { secp256k1 } from '@noble/curves/secp256k1.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { ripemd160 } from '@noble/hashes/legacy.js';
import { hex } from '@scure/base';

const SIGHASH_ALL = 0x01;
const CURVE_ORDER = secp256k1.Point.Fn.ORDER;
const HALF_ORDER = CURVE_ORDER >> 1n;
const MAX_MONEY = 21_000_000n * 100_000_000n;

export class VerifyError extends Error {
  constructor(code, message, input = undefined) {
    super(message);
    this.code = code;
    this.input = input;
  }
}

function hash160(bytes) {
  return ripemd160(sha256(bytes));
}

function sha256d(bytes) {
  return sha256(sha256(bytes));
}

function reversedHex(bytes) {
  return hex.encode(Uint8Array.from(bytes).reverse());
}

function bytesEqual(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// Strict DER as consensus demands for signatures (BIP66), hash-type byte included.
export function isStrictDerSignature(sig) {
  if (sig.length < 9 || sig.length > 73) return false;
  if (sig[0] !== 0x30) return false;
  if (sig[1] !== sig.length - 3) return false;
  const lenR = sig[3];
  if (5 + lenR >= sig.length) return false;
  const lenS = sig[5 + lenR];
  if (lenR + lenS + 7 !== sig.length) return false;
  if (sig[2] !== 0x02) return false;
  if (lenR === 0) return false;
  if (sig[4] & 0x80) return false;
  if (lenR > 1 && sig[4] === 0x00 && !(sig[5] & 0x80)) return false;
  if (sig[lenR + 4] !== 0x02) return false;
  if (lenS === 0) return false;
  if (sig[lenR + 6] & 0x80) return false;
  if (lenS > 1 && sig[lenR + 6] === 0x00 && !(sig[lenR + 7] & 0x80)) return false;
  return true;
}

function parseHex(text, what) {
  if (typeof text !== 'string' || text.length % 2 !== 0 || !/^[0-9a-fA-F]*$/.test(text)) {
    throw new VerifyError('bad_hex', `${what} is not hexadecimal text`);
  }
  return hex.decode(text.toLowerCase());
}

// Parses consensus bytes into the raw structure and a btc-signer transaction.
export function parseTransaction(txHex) {
  const bytes = parseHex(txHex, 'transaction');
  let raw;
  try {
    raw = RawTx.decode(bytes);
  } catch (e) {
    throw new VerifyError('decode', `transaction does not decode: ${e.message}`);
  }
  if (raw.inputs.length === 0) throw new VerifyError('no_inputs', 'transaction has no inputs');
  if (raw.outputs.length === 0) throw new VerifyError('no_outputs', 'transaction has no outputs');
  const stripped = RawTx.encode({ ...raw, segwitFlag: false, witnesses: undefined });
  const txid = reversedHex(sha256d(stripped));
  const wtxid = reversedHex(sha256d(bytes));
  const weight = stripped.length * 3 + bytes.length;
  let tx;
  return {
    bytes, raw, txid, wtxid, weight, vsize: Math.ceil(weight / 4), size: bytes.length,
    // The library's transaction object, made when a signature hash is first needed.
    get tx() {
      if (!tx) {
        try {
          tx = Transaction.fromRaw(bytes, {
            allowUnknownOutputs: true, allowUnknownInputs: true, disableScriptCheck: true, allowUnknownVersion: true,
          });
        } catch (e) {
          throw new VerifyError('decode', `transaction does not decode: ${e.message}`);
        }
      }
      return tx;
    },
  };
}

// Summary of a parsed transaction that does not need the previous outputs.
export function describeTransaction(parsed) {
  const { raw } = parsed;
  return {
    txid: parsed.txid,
    wtxid: parsed.wtxid,
    version: raw.version,
    locktime: raw.lockTime,
    size: parsed.size,
    weight: parsed.weight,
    vsize: parsed.vsize,
    inputs: raw.inputs.map((i) => ({ txid: hex.encode(i.txid), vout: i.index })),
    sequences: raw.inputs.map((i) => i.sequence),
    outputs: raw.outputs.map((o) => ({ script_hex: hex.encode(o.script), value: Number(o.amount) })),
  };
}

// The 20-byte key hash of a version-0 witness key-hash script, else undefined.
function p2wpkhHash(script) {
  if (script.length === 22 && script[0] === 0x00 && script[1] === 0x14) return script.subarray(2);
  return undefined;
}

function scriptTypeName(script) {
  try {
    return OutScript.decode(script).type;
  } catch {
    return 'unknown';
  }
}

// Verifies input `index` of `parsed` against its previous output.
export function verifyInputSignature(parsed, index, prevout) {
  const input = parsed.raw.inputs[index];
  const keyHash = p2wpkhHash(prevout.script);
  if (!keyHash) {
    throw new VerifyError('unsupported_input',
      `input ${index}: previous output script of type ${scriptTypeName(prevout.script)} is not supported`, index);
  }
  if (input.finalScriptSig.length !== 0) {
    throw new VerifyError('scriptsig_not_empty', `input ${index}: witness input has a non-empty scriptSig`, index);
  }
  const witness = parsed.raw.witnesses?.[index] ?? [];
  if (witness.length !== 2) {
    throw new VerifyError('witness_shape', `input ${index}: witness has ${witness.length} items, expected 2`, index);
  }
  const [sigWithType, pubkey] = witness;
  if (pubkey.length !== 33 || (pubkey[0] !== 0x02 && pubkey[0] !== 0x03)) {
    throw new VerifyError('pubkey', `input ${index}: public key is not a compressed key`, index);
  }
  if (!bytesEqual(hash160(pubkey), keyHash)) {
    throw new VerifyError('pubkey_mismatch', `input ${index}: public key does not match the previous output`, index);
  }
  if (!isStrictDerSignature(sigWithType)) {
    throw new VerifyError('der', `input ${index}: signature is not strict DER`, index);
  }
  const hashType = sigWithType[sigWithType.length - 1];
  if (hashType !== SIGHASH_ALL) {
    throw new VerifyError('sighash_type', `input ${index}: hash type ${hashType} is not SIGHASH_ALL`, index);
  }
  const der = sigWithType.subarray(0, sigWithType.length - 1);
  let signature;
  try {
    signature = secp256k1.Signature.fromBytes(der, 'der');
  } catch (e) {
    throw new VerifyError('der', `input ${index}: signature does not parse: ${e.message}`, index);
  }
  if (signature.s > HALF_ORDER) {
    throw new VerifyError('high_s', `input ${index}: signature S value is above half the curve order`, index);
  }
  // BIP143 script code of a key-hash witness program is the classic key-hash script.
  const scriptCode = Uint8Array.from([0x76, 0xa9, 0x14, ...keyHash, 0x88, 0xac]);
  const sighash = parsed.tx.preimageWitnessV0(index, scriptCode, SIGHASH_ALL, prevout.value);
  const valid = secp256k1.verify(der, sighash, pubkey, { prehash: false, lowS: true, format: 'der' });
  if (!valid) {
    throw new VerifyError('bad_signature', `input ${index}: signature does not verify`, index);
  }
}

export function normalisePrevouts(prevouts, count) {
  if (!Array.isArray(prevouts)) throw new VerifyError('prevouts', 'prevouts must be a list');
  if (prevouts.length !== count) {
    throw new VerifyError('prevouts', `${prevouts.length} previous outputs given for ${count} inputs`);
  }
  return prevouts.map((p, i) => {
    const value = typeof p?.value === 'bigint' ? p.value : BigInt(p?.value ?? -1);
    if (value < 0n || value > MAX_MONEY) throw new VerifyError('prevouts', `previous output ${i} has no valid value`);
    const script = p.script instanceof Uint8Array ? p.script : parseHex(p?.script_hex, `previous output ${i} script`);
    return { script, value };
  });
}

// Checks signatures and amounts. `prevouts` holds, per input in order,
// {script_hex, value} or {script: Uint8Array, value}. Throws VerifyError.
export function verifyParsed(parsed, prevouts) {
  const outs = normalisePrevouts(prevouts, parsed.raw.inputs.length);
  const seen = new Set();
  parsed.raw.inputs.forEach((input, i) => {
    const key = `${hex.encode(input.txid)}:${input.index}`;
    if (seen.has(key)) throw new VerifyError('duplicate_input', `input ${i} spends ${key} twice`, i);
    seen.add(key);
  });
  let outputSum = 0n;
  for (const o of parsed.raw.outputs) {
    if (o.amount > MAX_MONEY) throw new VerifyError('output_value', 'an output value exceeds the money supply');
    outputSum += o.amount;
  }
  if (outputSum > MAX_MONEY) throw new VerifyError('output_value', 'outputs exceed the money supply');
  const inputSum = outs.reduce((sum, p) => sum + p.value, 0n);
  if (inputSum < outputSum) {
    throw new VerifyError('negative_fee', `outputs (${outputSum}) exceed inputs (${inputSum})`);
  }
  outs.forEach((prevout, i) => verifyInputSignature(parsed, i, prevout));
  return { fee: inputSum - outputSum, inputSum, outputSum };
}

function checkExpectations(summary, fee, expect) {
  if (!expect) return;
  if (expect.sequence !== undefined) {
    summary.sequences.forEach((s, i) => {
      if (s !== expect.sequence) {
        throw new VerifyError('sequence', `input ${i} has sequence ${s}, expected ${expect.sequence}`, i);
      }
    });
  }
  if (expect.fee !== undefined && BigInt(expect.fee) !== fee) {
    throw new VerifyError('fee', `fee is ${fee}, expected ${expect.fee}`);
  }
  if (expect.outputs !== undefined) {
    const key = (o) => `${String(o.script_hex).toLowerCase()}:${o.value}`;
    const have = summary.outputs.map(key).sort();
    const want = expect.outputs.map(key).sort();
    if (have.length !== want.length || have.some((k, i) => k !== want[i])) {
      throw new VerifyError('outputs', `outputs ${JSON.stringify(summary.outputs)} differ from the expected ones`);
    }
  }
}

// The oracle's verdict for a request {tx_hex, prevouts, expect?}.
export function verdict(request) {
  try {
    const parsed = parseTransaction(request?.tx_hex);
    const { fee } = verifyParsed(parsed, request?.prevouts);
    const summary = describeTransaction(parsed);
    checkExpectations(summary, fee, request?.expect);
    return {
      ok: true,
      txid: summary.txid,
      wtxid: summary.wtxid,
      fee: Number(fee),
      vsize: summary.vsize,
      weight: summary.weight,
      version: summary.version,
      locktime: summary.locktime,
      sequences: summary.sequences,
      inputs: summary.inputs,
      outputs: summary.outputs,
    };
  } catch (e) {
    if (e instanceof VerifyError) {
      return { ok: false, error: e.message, code: e.code, ...(e.input !== undefined ? { input: e.input } : {}) };
    }
    return { ok: false, error: `internal error: ${e.message}`, code: 'internal' };
  }
}

// Tests of the signature oracle: the official BIP143 example, transactions signed
// here with fixed keys, and one named case per way a transaction can be wrong.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { Transaction, p2wpkh, RawTx } from '@scure/btc-signer';
import { secp256k1 } from '@noble/curves/secp256k1.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { hex } from '@scure/base';
import { verdict, parseTransaction, verifyInputSignature } from '../verify.js';

const here = fileURLToPath(new URL('.', import.meta.url));
const bip143 = JSON.parse(readFileSync(`${here}/bip143-p2wpkh.json`, 'utf8'));

const keyA = sha256(new TextEncoder().encode('oracle test key A'));
const keyB = sha256(new TextEncoder().encode('oracle test key B'));
const payA = p2wpkh(secp256k1.getPublicKey(keyA, true));
const payB = p2wpkh(secp256k1.getPublicKey(keyB, true));
const RBF = 0xfffffffd;

// A two-input, two-output transaction signed by keys A and B.
function signedPayment({ sequence = RBF, values = [60_000n, 45_000n], outputs = [70_000n, 30_000n] } = {}) {
  const tx = new Transaction();
  tx.addInput({ txid: '11'.repeat(32), index: 0, sequence, witnessUtxo: { script: payA.script, amount: values[0] } });
  tx.addInput({ txid: '22'.repeat(32), index: 3, sequence, witnessUtxo: { script: payB.script, amount: values[1] } });
  tx.addOutput({ script: payB.script, amount: outputs[0] });
  tx.addOutput({ script: payA.script, amount: outputs[1] });
  tx.signIdx(keyA, 0);
  tx.signIdx(keyB, 1);
  tx.finalize();
  return {
    tx_hex: tx.hex,
    prevouts: [
      { script_hex: hex.encode(payA.script), value: Number(values[0]) },
      { script_hex: hex.encode(payB.script), value: Number(values[1]) },
    ],
    txid: tx.id,
  };
}

// Re-encodes a transaction after `change` edits its raw structure.
function edited(txHex, change) {
  const raw = RawTx.decode(hex.decode(txHex));
  change(raw);
  return hex.encode(RawTx.encode(raw));
}

test('BIP143 native P2WPKH example: input 1 verifies with its amount', () => {
  const parsed = parseTransaction(bip143.signed_tx);
  const prevout = { script: hex.decode(bip143.inputs[1].scriptPubKey), value: BigInt(bip143.inputs[1].value_sat) };
  assert.doesNotThrow(() => verifyInputSignature(parsed, 1, prevout));
  const sighash = parsed.tx.preimageWitnessV0(1, hex.decode('76a9141d0f172a0ecb48aee1be1f2687d2963ae33f71a188ac'), 1, prevout.value);
  assert.equal(hex.encode(sighash), bip143.sighash);
});

test('BIP143 example: a different amount breaks the signature', () => {
  const parsed = parseTransaction(bip143.signed_tx);
  const prevout = { script: hex.decode(bip143.inputs[1].scriptPubKey), value: BigInt(bip143.inputs[1].value_sat + 1) };
  assert.throws(() => verifyInputSignature(parsed, 1, prevout), { code: 'bad_signature' });
});

test('BIP143 example: the pay-to-public-key input is not a supported type', () => {
  const v = verdict({
    tx_hex: bip143.signed_tx,
    prevouts: bip143.inputs.map((i) => ({ script_hex: i.scriptPubKey, value: i.value_sat })),
  });
  assert.equal(v.ok, false);
  assert.equal(v.code, 'unsupported_input');
  assert.equal(v.input, 0);
});

test('a correctly signed payment is accepted with its fee, size, sequences and outputs', () => {
  const p = signedPayment();
  const v = verdict(p);
  assert.equal(v.ok, true, v.error);
  assert.equal(v.txid, p.txid);
  assert.equal(v.fee, 5_000);
  assert.deepEqual(v.sequences, [RBF, RBF]);
  assert.deepEqual(v.outputs, [
    { script_hex: hex.encode(payB.script), value: 70_000 },
    { script_hex: hex.encode(payA.script), value: 30_000 },
  ]);
  // 2 P2WPKH inputs, 2 P2WPKH outputs: 208 or 209 vbytes depending on signature lengths.
  assert.ok(v.vsize >= 206 && v.vsize <= 209, `vsize ${v.vsize}`);
  assert.equal(v.inputs[1].txid, '22'.repeat(32));
  assert.equal(v.inputs[1].vout, 3);
});

test('expectations on sequence, fee and outputs are checked', () => {
  const p = signedPayment();
  const good = { sequence: RBF, fee: 5_000, outputs: [
    { script_hex: hex.encode(payA.script), value: 30_000 },
    { script_hex: hex.encode(payB.script), value: 70_000 },
  ] };
  assert.equal(verdict({ ...p, expect: good }).ok, true);
  assert.equal(verdict({ ...p, expect: { sequence: 0xffffffff } }).code, 'sequence');
  assert.equal(verdict({ ...p, expect: { fee: 4_999 } }).code, 'fee');
  assert.equal(verdict({ ...p, expect: { outputs: good.outputs.slice(1) } }).code, 'outputs');
});

const refusals = [
  ['output value raised after signing', (p) => ({ ...p, tx_hex: edited(p.tx_hex, (r) => { r.outputs[0].amount += 1n; }) }), 'bad_signature'],
  ['sequence changed after signing', (p) => ({ ...p, tx_hex: edited(p.tx_hex, (r) => { r.inputs[1].sequence = 0; }) }), 'bad_signature'],
  ['previous output value misstated', (p) => ({ ...p, prevouts: [p.prevouts[0], { ...p.prevouts[1], value: 45_001 }] }), 'bad_signature'],
  ['previous output of another key', (p) => ({ ...p, prevouts: [{ ...p.prevouts[0], script_hex: p.prevouts[1].script_hex }, p.prevouts[1]] }), 'pubkey_mismatch'],
  ['outputs worth more than inputs', (p) => ({ ...p, prevouts: [{ ...p.prevouts[0], value: 10 }, p.prevouts[1]] }), 'negative_fee'],
  ['one previous output missing', (p) => ({ ...p, prevouts: p.prevouts.slice(1) }), 'prevouts'],
  ['not hexadecimal', (p) => ({ ...p, tx_hex: 'zz' }), 'bad_hex'],
  ['truncated transaction', (p) => ({ ...p, tx_hex: p.tx_hex.slice(0, 100) }), 'decode'],
  ['trailing bytes', (p) => ({ ...p, tx_hex: p.tx_hex + '00' }), 'decode'],
  ['witness stripped', (p) => ({ ...p, tx_hex: edited(p.tx_hex, (r) => { r.witnesses[1] = []; }) }), 'witness_shape'],
  ['hash type SIGHASH_NONE', (p) => ({ ...p, tx_hex: edited(p.tx_hex, (r) => { const s = r.witnesses[0][0]; s[s.length - 1] = 2; }) }), 'sighash_type'],
  ['signature padded out of strict DER', (p) => ({ ...p, tx_hex: edited(p.tx_hex, (r) => {
    const s = r.witnesses[0][0];
    r.witnesses[0][0] = Uint8Array.from([s[0], s[1] + 1, ...s.subarray(2, s.length - 1), 0, s[s.length - 1]]);
  }) }), 'der'],
  ['high S value', (p) => ({ ...p, tx_hex: edited(p.tx_hex, (r) => {
    const full = r.witnesses[0][0];
    const sig = secp256k1.Signature.fromBytes(full.subarray(0, full.length - 1), 'der');
    const high = new secp256k1.Signature(sig.r, secp256k1.Point.Fn.ORDER - sig.s);
    r.witnesses[0][0] = Uint8Array.from([...high.toBytes('der'), 1]);
  }) }), 'high_s'],
];

for (const [name, make, code] of refusals) {
  test(`refused: ${name}`, () => {
    const v = verdict(make(signedPayment()));
    assert.equal(v.ok, false);
    assert.equal(v.code, code, v.error);
    assert.equal(typeof v.error, 'string');
  });
}

test('the command line reads a request and prints one verdict line', () => {
  const p = signedPayment();
  const out = execFileSync(process.execPath, [`${here}/../oracle.js`], { input: JSON.stringify(p) }).toString();
  const lines = out.trim().split('\n');
  assert.equal(lines.length, 1);
  assert.equal(JSON.parse(lines[0]).txid, p.txid);
  const bad = spawnSync(process.execPath, [`${here}/../oracle.js`], { input: '{not json' });
  assert.equal(bad.status, 2);
  assert.equal(JSON.parse(bad.stdout.toString()).ok, false);
});

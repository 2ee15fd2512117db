// Independent check for the end-to-end test: the first BIP84 receive address
// (m/84'/1'/0'/0/0, Signet) of a BIP39 phrase, derived with @noble and
// @scure/btc-signer from chainsim's packages, sharing no code with the wallet.
// Usage: node e2e_derive_address.mjs <chainsim dir> "<phrase>"
const [dir, phrase] = process.argv.slice(2);
const mod = (p) => import(`${dir}/node_modules/${p}`);
const { pbkdf2 } = await mod('@noble/hashes/pbkdf2.js');
const { hmac } = await mod('@noble/hashes/hmac.js');
const { sha512 } = await mod('@noble/hashes/sha2.js');
const { secp256k1 } = await mod('@noble/curves/secp256k1.js');
const btc = await mod('@scure/btc-signer/index.js');

const enc = new TextEncoder();
const seed = pbkdf2(sha512, enc.encode(phrase.normalize('NFKD')), enc.encode('mnemonic'), { c: 2048, dkLen: 64 });
const N = secp256k1.Point.CURVE().n;
const toBig = (b) => BigInt('0x' + Buffer.from(b).toString('hex'));
const toBytes = (n) => Uint8Array.from(Buffer.from(n.toString(16).padStart(64, '0'), 'hex'));
const pub = (k) => secp256k1.getPublicKey(toBytes(k), true);

let I = hmac(sha512, enc.encode('Bitcoin seed'), seed);
let key = toBig(I.slice(0, 32));
let chain = I.slice(32);
for (const index of [0x80000054, 0x80000001, 0x80000000, 0, 0]) {
  const data = new Uint8Array(37);
  if (index >= 0x80000000) data.set(toBytes(key), 1);
  else data.set(pub(key), 0);
  new DataView(data.buffer).setUint32(33, index);
  I = hmac(sha512, chain, data);
  key = (toBig(I.slice(0, 32)) + key) % N;
  chain = I.slice(32);
}
const signet = { bech32: 'tb', pubKeyHash: 0x6f, scriptHash: 0xc4, wif: 0xef };
process.stdout.write(btc.p2wpkh(pub(key), signet).address);

#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

    make_seeds.py          rewrite every seed (the files are committed)

Seeds come from the published vectors in tests/vectors, from the cases of the
unit tests, and, for the two scans, from whole server sessions built here: a
Signet chain of one block above the genesis block that confirms a payment to
the fuzz wallet's first receive script (see scan_wallet.h). Crash inputs kept
as regression cases are named regression-*; the ones built here are rewritten
with the rest, the ones libFuzzer found are left alone.
"""
import hashlib
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
VECTORS = os.path.join(HERE, "..", "vectors")
CORPUS = os.path.join(HERE, "corpus")
sys.path.insert(0, os.path.join(HERE, "..", "wallet"))


def vector(name):
    with open(os.path.join(VECTORS, name), encoding="utf-8") as f:
        return json.load(f)


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def sha256d(data):
    return hashlib.sha256(hashlib.sha256(data).digest()).digest()


def hash160(data):
    return hashlib.new("ripemd160", hashlib.sha256(data).digest()).digest()


def display(hash_bytes):
    return hash_bytes[::-1].hex()


def compact(n):
    if n < 0xFD:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + struct.pack("<H", n)
    return b"\xfe" + struct.pack("<I", n)


# ---- transactions and headers -------------------------------------------------

def tx_bytes(inputs, outputs, version=2, lock_time=0):
    """inputs: (prev_txid internal, vout, script_sig, sequence); outputs: (value, script)."""
    out = struct.pack("<i", version) + compact(len(inputs))
    for prev, vout, script_sig, sequence in inputs:
        out += prev + struct.pack("<I", vout) + compact(len(script_sig)) + script_sig + struct.pack("<I", sequence)
    out += compact(len(outputs))
    for value, script in outputs:
        out += struct.pack("<Q", value) + compact(len(script)) + script
    return out + struct.pack("<I", lock_time)


def scan_script(keychain, index):
    tag = ("fuzz receive " if keychain == "external" else "fuzz change ") + str(index)
    return b"\x00\x14" + hash160(tag.encode())


SIGNET_GENESIS_HEADER = bytes.fromhex(
    "01000000" + "00" * 32 + "3ba3edfd7a7b12b27ac72c3e67768f617fc81bc3888a51323a9fb8aa4b1e5e4a"
    + "008f4d5f" + "ae77031e" + "8ad22203")
MAINNET_GENESIS_HEADER = bytes.fromhex(
    "01000000" + "00" * 32 + "3ba3edfd7a7b12b27ac72c3e67768f617fc81bc3888a51323a9fb8aa4b1e5e4a"
    + "29ab5f49" + "ffff001d" + "1dac2b7c")
GENESIS_TIME = struct.unpack("<I", SIGNET_GENESIS_HEADER[68:72])[0]


def header(prev_hash, merkle_root, time, bits=0x1E0377AE, nonce=0):
    return struct.pack("<i", 0x20000000) + prev_hash + merkle_root + struct.pack("<III", time, bits, nonce)


class Chain:
    """Block 1 above Signet's genesis confirms `payments` (spending `parent`)."""

    def __init__(self, payments=1):
        other = b"\x00\x14" + hash160(b"someone else")
        self.parent = tx_bytes([(b"\x00" * 32, 0xFFFFFFFF, b"\x51\x51", 0xFFFFFFFF)],
                               [(5_000_000, other)] * payments, version=1)
        self.parent_id = sha256d(self.parent)
        self.payments = [tx_bytes([(self.parent_id, i, b"", 0xFFFFFFFD)],
                                  [(1_000_000 + i, scan_script("external", 0)), (3_999_000, other)])
                         for i in range(payments)]
        self.payment_ids = [sha256d(tx) for tx in self.payments]
        self.genesis_hash = sha256d(SIGNET_GENESIS_HEADER)
        # A one-transaction block's merkle root is that transaction's id.
        self.block = header(self.genesis_hash, self.payment_ids[0], GENESIS_TIME + 600)
        self.block_hash = sha256d(self.block)
        self.block_time = GENESIS_TIME + 600


# ---- Electrum sessions ----------------------------------------------------------

def rpc(id_, result):
    return json.dumps({"jsonrpc": "2.0", "id": id_, "result": result}, separators=(",", ":"))


def electrum_first_flight(tip_height, tip_header, histories):
    """Answers to the first flight of a fresh wallet: version, tip, the genesis
    block, then 20 external and 20 internal histories (ids 3..42)."""
    lines = [rpc(0, ["ElectrumX 1.16.0", "1.4"]),
             rpc(1, {"height": tip_height, "hex": tip_header.hex()}),
             rpc(2, {"count": 1, "hex": SIGNET_GENESIS_HEADER.hex(), "max": 2016})]
    for i in range(40):
        lines.append(rpc(3 + i, histories.get(i, [])))
    return lines


def electrum_seeds():
    empty = electrum_first_flight(0, SIGNET_GENESIS_HEADER, {})
    write("electrum_scan", "fresh-wallet", "\n".join(empty) + "\n")

    c = Chain()
    history = [{"tx_hash": display(c.payment_ids[0]), "height": 1}]
    lines = electrum_first_flight(1, c.block, {0: history})
    # Second flight: the payment, its proof and its block.
    lines += [rpc(43, c.payments[0].hex()),
              rpc(44, {"block_height": 1, "merkle": [], "pos": 0}),
              rpc(45, c.block.hex())]
    # Third flight, once the payment is seen to pay to receive script 0: the
    # scripts 20..24 and the transaction the payment spends.
    lines += [rpc(46 + i, []) for i in range(5)]
    lines.append(rpc(51, c.parent.hex()))
    write("electrum_scan", "confirmed-payment", "\n".join(lines) + "\n")

    # The same answers in another order, with a notification in between.
    shuffled = lines[:43][::-1] + [json.dumps({"jsonrpc": "2.0", "method": "blockchain.headers.subscribe",
                                               "params": [{"height": 1, "hex": c.block.hex()}]})] + lines[43:]
    write("electrum_scan", "answers-out-of-order", "\r\n".join(shuffled) + "\n")

    unconfirmed = electrum_first_flight(0, SIGNET_GENESIS_HEADER,
                                        {0: [{"tx_hash": display(c.payment_ids[0]), "height": 0}]})
    unconfirmed += [rpc(43, c.payments[0].hex())]
    unconfirmed += [rpc(44 + i, []) for i in range(5)]
    unconfirmed += [rpc(49, c.parent.hex())]
    write("electrum_scan", "unconfirmed-payment", "\n".join(unconfirmed) + "\n")

    # Once crashed the wallet: copying an answer nested 20 000 deep overflowed
    # the stack (the client now refuses answers nested deeper than 64).
    deep = 20000
    write("electrum_scan", "regression-deep-nesting",
          '{"jsonrpc":"2.0","id":0,"result":' + "[" * deep + "]" * deep + "}\n")

    failing = electrum_first_flight(0, SIGNET_GENESIS_HEADER, {})
    failing[5] = json.dumps({"jsonrpc": "2.0", "id": 5, "error": {"code": -32600, "message": "busy"}})
    write("electrum_scan", "server-error", "\n".join(failing) + "\n")


# ---- Esplora sessions -------------------------------------------------------------

def esplora_tx(c, index, confirmed=True):
    raw = c.payments[index]
    status = {"confirmed": False}
    if confirmed:
        status = {"confirmed": True, "block_height": 1, "block_hash": display(c.block_hash),
                  "block_time": c.block_time}
    return {
        "txid": display(c.payment_ids[index]), "version": 2, "locktime": 0, "size": len(raw),
        "weight": 4 * len(raw), "fee": 1000,
        "vin": [{"txid": display(c.parent_id), "vout": index, "scriptsig": "", "scriptsig_asm": "",
                 "witness": [], "is_coinbase": False, "sequence": 0xFFFFFFFD,
                 "prevout": {"scriptpubkey": (b"\x00\x14" + hash160(b"someone else")).hex(),
                             "scriptpubkey_type": "v0_p2wpkh", "value": 5_000_000}}],
        "vout": [{"scriptpubkey": scan_script("external", 0).hex(), "scriptpubkey_type": "v0_p2wpkh",
                  "value": 1_000_000 + index},
                 {"scriptpubkey": (b"\x00\x14" + hash160(b"someone else")).hex(),
                  "scriptpubkey_type": "v0_p2wpkh", "value": 3_999_000}],
        "status": status,
    }


def answer(status, body):
    if not isinstance(body, str):
        body = json.dumps(body, separators=(",", ":"))
    return "%03d%s" % (status, body)


def esplora_seeds():
    c = Chain(payments=25)
    blocks = [{"id": display(c.block_hash), "height": 1, "timestamp": c.block_time, "tx_count": 1},
              {"id": display(c.genesis_hash), "height": 0, "timestamp": GENESIS_TIME, "tx_count": 1}]
    genesis_only = [blocks[1]]

    fresh = [answer(200, genesis_only), answer(200, display(c.genesis_hash))] + [answer(200, [])] * 40
    write("esplora_scan", "fresh-wallet", "\n".join(fresh) + "\n")

    first = [answer(200, blocks), answer(200, display(c.genesis_hash)),
             answer(200, [esplora_tx(c, 0)])] + [answer(200, [])] * 39
    write("esplora_scan", "confirmed-payment", "\n".join(first + [answer(200, [])] * 5) + "\n")

    mempool = [answer(200, genesis_only), answer(200, display(c.genesis_hash)),
               answer(200, [esplora_tx(c, 1, confirmed=False)])] + [answer(200, [])] * 39
    write("esplora_scan", "unconfirmed-payment", "\n".join(mempool + [answer(200, [])] * 5) + "\n")

    # A full page of 25 confirmed transactions makes the scan ask for the next.
    paged = [answer(200, blocks), answer(200, display(c.genesis_hash)),
             answer(200, [esplora_tx(c, i) for i in range(25)])] + [answer(200, [])] * 39
    paged += [answer(200, [])] + [answer(200, [])] * 5
    write("esplora_scan", "second-page", "\n".join(paged) + "\n")

    # Once crashed the wallet: json::value() copied a previous output nested
    # 20 000 deep and overflowed the stack.
    deep = 20000
    nested = json.dumps([esplora_tx(c, 0)], separators=(",", ":")).replace(
        '"prevout":{', '"prevout":' + "[" * deep + "]" * deep + ',"was_prevout":{', 1)
    write("esplora_scan", "regression-deep-nesting",
          "\n".join([answer(200, blocks), answer(200, display(c.genesis_hash)), answer(200, nested)]
                    + [answer(200, [])] * 44) + "\n")

    # Once ended the program: json::value() threw on flags that were not
    # booleans, and nothing caught it.
    flags = [('"is_coinbase":false', '"is_coinbase":0', "coinbase-flag-number"),
             ('"confirmed":true', '"confirmed":"yes"', "confirmed-flag-string")]
    for good, bad, name in flags:
        write("esplora_scan", "regression-" + name, "\n".join(first).replace(good, bad, 1) + "\n")

    above_tip = [answer(200, genesis_only), answer(404, "Block not found")] + [answer(200, [])] * 40
    write("esplora_scan", "local-block-not-found", "\n".join(above_tip) + "\n")
    busy = [answer(200, genesis_only), answer(200, display(c.genesis_hash)), answer(503, "busy")]
    busy += [answer(200, [])] * 39
    write("esplora_scan", "server-busy", "\n".join(busy) + "\n")


# ---- the other targets --------------------------------------------------------------

def header_seeds():
    leaves = ["8c14f0db3df150123e6f3dbbf30f8b955a8249b62ac1d1ff16284aefa3d06d87",
              "fff2525b8931402dd09222c50775608f75787bd2b87e56995a7bdd30f79702c4",
              "6359f0868171b1d194cbee1af2f16ea598ae8fad666d9b012c8ed2b79a236ec4",
              "e9a66845e05d5abc0ad04ec80f774a7e585c6e8db975962d069a522137b80c1d"]
    internal = [bytes.fromhex(h)[::-1] for h in leaves]
    right = sha256d(internal[2] + internal[3])
    # Block 100000's header would carry the root; the genesis headers carry their own.
    branch = "\n".join([leaves[1], display(right)])
    write("block_header", "block-100000-leaf-0",
          MAINNET_GENESIS_HEADER + internal[0] + struct.pack("<Q", 0) + branch.encode())
    write("block_header", "signet-genesis-single-tx",
          SIGNET_GENESIS_HEADER + bytes.fromhex("3ba3edfd7a7b12b27ac72c3e67768f617fc81bc3888a51323a9fb8aa4b1e5e4a")
          + struct.pack("<Q", 0))
    c = Chain()
    write("block_header", "signet-block-1", c.block + c.payment_ids[0] + struct.pack("<Q", 0))
    write("block_header", "position-outside-tree",
          MAINNET_GENESIS_HEADER + internal[0] + struct.pack("<Q", 4) + branch.encode())


def transaction_seeds():
    v = vector("bip143-p2wpkh.json")
    write("transaction", "bip143-unsigned", bytes.fromhex(v["unsigned_tx"]))
    write("transaction", "bip143-signed", bytes.fromhex(v["signed_tx"]))
    c = Chain()
    write("transaction", "coinbase-like-parent", c.parent)
    write("transaction", "payment", c.payments[0])


def address_seeds():
    b58 = vector("base58.json")
    for i, entry in enumerate(b58["valid"][:12]):
        write("address", "base58-valid-%02d" % i, entry[0])
    for i, entry in enumerate(b58["invalid"][:4]):
        write("address", "base58-invalid-%02d" % i, entry[0])
    b32 = vector("bech32.json")
    for bip in ("bip173", "bip350"):
        for i, entry in enumerate(b32[bip]["segwit_address_valid"]):
            write("address", "%s-valid-%02d" % (bip, i), entry["address"])
        for i, entry in enumerate(b32[bip]["segwit_address_invalid"][:6]):
            write("address", "%s-invalid-%02d" % (bip, i), entry["address"])
    write("address", "p2wpkh-script", bytes.fromhex("0014751e76e8199196d454941c45d1b3a323f1433bd6"))


def bip39_seeds():
    v = vector("bip39-english.json")
    for i, entry in enumerate(v["vectors"][::3]):
        write("bip39", "vector-%02d" % i, entry["mnemonic"])
    words = v["vectors"][0]["mnemonic"].split()
    write("bip39", "bad-checksum", " ".join(words[:-1] + ["abandon"]))
    write("bip39", "extra-white-space", "\u3000" + "  ".join(words) + "\n")
    write("bip39", "unknown-word", " ".join(words[:-1] + ["abandonn"]))
    write("bip39", "decomposed-accent", "caf\u0065\u0301 " * 12)


def amount_seeds():
    cases = ["0.00000001", "21000000", "21000000.00000001", "0", "0.0", "1,5", " \t1.5 \t",
             "\u00a01.5\u3000", "1 000", "1.123456789", "1.2.3", "1,2.3", "-1", "+1", "1e3", ".5",
             ".", "5.", "007", "\u0661", "184467440737", "184467440738", "18446744073709551616",
             "18446744073709551615", "", " \n\t ", "+5", "  5 ", "-5", "5.5", "five", "+", "++5"]
    for i, text in enumerate(cases):
        write("amounts", "case-%02d" % i, text)


def tor_seeds():
    replies = [
        "250 OK\r\n250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=10 TAG=conn_done SUMMARY=\"Connected to a relay\"\r\n250 OK\r\n250 closing connection\r\n",
        "250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY=\"Done\"\r\n",
        "250 OK\r\nPROGRESS=42", "250-status/bootstrap-phase=WARN BOOTSTRAP PROGRESS=5 TAG=conn WARNING=\"x\"\r\n",
        "PROGRESS=50\r\n", "250 ok\r\nPROGRESS=50", "250 OK\r\n250 closing connection\r\n",
        "250 OK\r\nPROGRESS=x50", "250 OK\r\nPROGRESS=", "250 OK\r\nPROGRESS=256", "250 OK\r\nPROGRESS=007 TAG",
        "250 OK\r\nPROGRESS=99999999999999999999", "515 Authentication failed: Wrong length on authentication cookie.\r\n",
    ]
    for i, reply in enumerate(replies):
        write("tor_control_reply", "reply-%02d" % i, reply)
    write("tor_control_reply", "not-utf8", b"250 OK\r\nPROGRESS=\xff\xfe 50")


def donation_seeds():
    write("donation_file", "bech32", "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4")
    write("donation_file", "with-line-break", "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx\r\n")
    write("donation_file", "spaces-around", "\u3000 1FsSia9rv4NeEwvJ2GvXrX7LyxYspbN2mo \t")
    write("donation_file", "not-utf8", b"bc1q\xff\xfe")
    write("donation_file", "empty", b"")


PAYLOADS = [
    '{"mnemonic":"abandon about","network":"signet"}',
    '{"mnemonic":"a\\"b\\\\c\\n\\u0001","network":"bitcoin"}',
    '{"network":"signet","mnemonic":"w"}',
    '{"label":"x","mnemonic":"w","n":-1.5e+3,"a":[1,{"b":[null,true,false]}],"o":{},"e":[],"network":"bitcoin","z":0}',
    '{"mnemonic":"\\u0061b\\/\\ud83d\\ude00","network":"bitcoin"}',
    '{"mnemonic":"\u00e9","network":"bitcoin"}',
    '{"mnemonic":"w","network":"testnet"}', '{"mnemonic":"w","mnemonic":"w","network":"bitcoin"}',
    '{"mnemonic":"w","network":"bitcoin"}x', '{"mnemonic":"w","network":"bitcoin",}',
    '{"mnemonic":"\\ud800","network":"bitcoin"}', '{"n":01,"mnemonic":"w","network":"bitcoin"}',
    ' { "mnemonic" : "w" , "network" : "signet" } ',
]


def vault_seeds():
    phrase = vector("bip39-english.json")["vectors"][0]["mnemonic"]
    real = json.dumps({"mnemonic": phrase, "network": "signet"}, separators=(",", ":"))
    for i, text in enumerate(PAYLOADS + [real]):
        write("vault_payload", "payload-%02d" % i, text)

    import nacl.bindings
    import vault_interop
    # The fuzz target derives the key of this password and salt once.
    password, salt = b"fuzz vault password", b"talvo-fuzz-salt!"
    key = vault_interop.derive(password, salt)
    for i, (text, nonce_byte) in enumerate([(real, 1), (PAYLOADS[0], 2), ('{"mnemonic":"w"}', 3)]):
        nonce = bytes([nonce_byte]) * 24
        sealed = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(text.encode(), None, nonce, key)
        write("vault_file", "sealed-%02d" % i, vault_interop.MAGIC + salt + nonce + sealed)
    write("vault_file", "too-short", vault_interop.MAGIC + salt)
    write("vault_file", "wrong-magic", b"TALVOW02" + salt + b"\x00" * 40)


def main():
    electrum_seeds()
    esplora_seeds()
    header_seeds()
    transaction_seeds()
    address_seeds()
    bip39_seeds()
    amount_seeds()
    tor_seeds()
    donation_seeds()
    vault_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())

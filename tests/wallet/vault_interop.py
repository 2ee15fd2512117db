#!/usr/bin/env python3
"""A second, independent reader and writer of the vault format, on PyNaCl.

    vault_interop.py seal PATH PASSWORD   plaintext from stdin -> new vault file
    vault_interop.py open PATH PASSWORD   vault file -> plaintext on stdout

Layout: "TALVOW03", 16-byte salt, 24-byte nonce, ciphertext, 16-byte tag.
Key: Argon2id v0x13, 3 passes, 64 MiB, one lane, 32 bytes.
Cipher: XChaCha20-Poly1305 with no associated data.
"""
import os
import sys

import nacl.bindings
import nacl.pwhash

MAGIC = b"TALVOW03"
OPSLIMIT = 3
MEMLIMIT = 64 * 1024 * 1024


def derive(password: bytes, salt: bytes) -> bytes:
    return nacl.pwhash.argon2id.kdf(32, password, salt, opslimit=OPSLIMIT, memlimit=MEMLIMIT)


def seal(path: str, password: bytes, plaintext: bytes) -> None:
    salt = os.urandom(16)
    nonce = os.urandom(24)
    key = derive(password, salt)
    sealed = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, None, nonce, key)
    with open(path, "xb") as f:
        f.write(MAGIC + salt + nonce + sealed)


def unseal(path: str, password: bytes) -> bytes:
    with open(path, "rb") as f:
        image = f.read()
    if len(image) < 64 or image[:8] != MAGIC:
        raise SystemExit("not a vault")
    salt, nonce, sealed = image[8:24], image[24:48], image[48:]
    key = derive(password, salt)
    return nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(sealed, None, nonce, key)


def main() -> int:
    if len(sys.argv) != 4 or sys.argv[1] not in ("seal", "open"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, path, password = sys.argv[1], sys.argv[2], os.fsencode(sys.argv[3])
    if mode == "seal":
        seal(path, password, sys.stdin.buffer.read())
    else:
        sys.stdout.buffer.write(unseal(path, password))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Opens a vault file written by the C++ test with an independent AES-GCM implementation and
checks the sealed layout and the JSON key order."""
import base64
import json
import pathlib
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

folder = pathlib.Path(sys.argv[1])
key = bytes.fromhex((folder / "key.hex").read_text())
sealed = (folder / "0123456789abcdef0123456789abcdef.qsv").read_bytes()

assert len(key) == 32, "key size"
assert sealed[:4] == b"QSV1", "magic"
nonce, body = sealed[4:16], sealed[16:]
plain = AESGCM(key).decrypt(nonce, body, None)

pairs = json.loads(plain.decode("utf-8"), object_pairs_hook=lambda items: items)
keys = [k for k, _ in pairs]
assert keys == ["v", "account", "local", "users", "cache", "tok"], keys
record = dict(pairs)
assert record["v"] == 1
assert record["account"] == "Kim_Player7", record["account"]
assert base64.b64decode(record["local"]).startswith(b'"MachineUserConfigStore"')
assert record["cache"].startswith('"ConnectCache"')
tokens = [dict(entry) for entry in record["tok"]]
assert [[k for k, _ in entry] for entry in record["tok"]] == [["k", "v", "e"]] * 2
assert [t["k"] for t in tokens] == ["1a2B3c", "77"]
assert base64.b64decode(tokens[0]["v"]) == b"token one\x00\x01\xff"
assert base64.b64decode(tokens[1]["v"]) == b"token two"
assert [t["e"] for t in tokens] == ["lower", "name"]
# The compact form: no blanks between the members.
assert plain.startswith(b'{"v":1,"account":"Kim_Player7","local":"'), plain[:40]
print("vault file opened; keys in order")

#!/usr/bin/env python3
"""Opens the vault file a customer's session end wrote, with an independent AES-GCM, and checks
the JSON key order and the sign-in it holds."""
import base64
import json
import pathlib
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

folder = pathlib.Path(sys.argv[1])
key = bytes.fromhex((folder / "key.hex").read_text())
sealed = (folder / "session.qsv").read_bytes()

assert sealed[:4] == b"QSV1", "magic"
plain = AESGCM(key).decrypt(sealed[4:16], sealed[16:], None)
pairs = json.loads(plain.decode("utf-8"), object_pairs_hook=lambda items: items)
assert [k for k, _ in pairs] == ["v", "account", "local", "users", "cache", "tok"], pairs
record = dict(pairs)
assert record["v"] == 1
assert record["account"] == "Kim_Player7", record["account"]
assert base64.b64decode(record["local"]).startswith(b'"MachineUserConfigStore"')
assert '"PersonaName"\t\t"کیم"' in record["users"]
assert record["cache"].startswith('"ConnectCache"')
tokens = [dict(entry) for entry in record["tok"]]
assert [t["k"] for t in tokens] == ["1a2B3c"]
assert base64.b64decode(tokens[0]["v"]) == b"token-of-Kim_Player7"
print("session vault opened; keys in order")

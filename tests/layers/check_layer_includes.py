#!/usr/bin/env python3
"""The layers' include paths as the build compiles them: each layer's library finds its own
headers and those of the layers below it, never a header of a layer above it nor of the
application's top; and the include roots hold no links (a Windows shell without Developer Mode
cannot make them).

Each probe is one file including one header, preprocessed with the compile command that the
build uses for a source of the layer (compile_commands.json).
Arguments: the build folder and the source folder."""
import concurrent.futures
import json
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

build = pathlib.Path(sys.argv[1]).resolve()
source = pathlib.Path(sys.argv[2]).resolve()
app = source / "app"
# Lowest first; each links only the ones before it.
layers = ["base", "lan", "game_share", "core", "music", "ui", "features"]


def first_header(layer):
    headers = sorted(p for p in (app / layer).rglob("*.h") if not p.name.endswith("_win32.h"))
    return headers[0].relative_to(app).as_posix()


def layer_command(layer, commands):
    folder = str(app / layer) + os.sep
    for entry in commands:
        if entry["file"].startswith(folder) and entry["file"].endswith(".cpp"):
            return entry
    raise SystemExit(f"no compile command for a source of {layer}")


def probe_argv(entry, probe):
    argv = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    if os.path.basename(argv[0]) == "ccache":
        argv = argv[1:]
    out = []
    skip = 0
    for i, arg in enumerate(argv):
        if skip:
            skip -= 1
            continue
        if arg in ("-o", "-MT", "-MF"):
            skip = 1
            continue
        if arg in ("-c", "-MD", "-MMD", "-Winvalid-pch") or arg == entry["file"]:
            continue
        if arg == "-include" and i + 1 < len(argv) and "cmake_pch" in argv[i + 1]:
            skip = 1
            continue
        out.append(arg)
    # Preprocessing alone finds the header or not.
    return out + ["-E", "-o", os.devnull, str(probe)]


def main():
    commands = json.loads((build / "compile_commands.json").read_text())
    problems = []

    roots = build / "app" / "layer_includes"
    if not roots.is_dir():
        problems.append(f"{roots}: no include roots")
    for path in roots.rglob("*"):
        if path.is_symlink():
            problems.append(f"{path}: a link in the include roots")

    # (layer, included header, whether it must be found)
    cases = []
    for index, layer in enumerate(layers):
        cases.append((layer, first_header(layer), True))
        if index > 0:
            cases.append((layer, first_header(layers[index - 1]), True))
        if index + 1 < len(layers):
            cases.append((layer, first_header(layers[index + 1]), False))
        cases.append((layer, "boot_loader.h", False))

    with tempfile.TemporaryDirectory() as scratch:
        def run(case):
            layer, header, found = case
            probe = pathlib.Path(scratch) / f"{layer}_{header.replace('/', '_')}.cpp"
            probe.write_text(f'#include "{header}"\n')
            entry = layer_command(layer, commands)
            result = subprocess.run(probe_argv(entry, probe), cwd=entry["directory"],
                                    capture_output=True, text=True)
            missing = result.returncode != 0 and "No such file or directory" in result.stderr \
                and header in result.stderr
            if found and result.returncode != 0:
                return f"{layer} does not find its own or a lower header {header}:\n{result.stderr}"
            if not found and not missing:
                return (f"{layer} finds {header}, a header above it"
                        + (f":\n{result.stderr}" if result.returncode else ""))
            return None

        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            problems += [p for p in pool.map(run, cases) if p]

    if problems:
        print("\n".join(problems))
        return 1
    print(f"layer includes: {len(cases)} probes as expected, no links in the include roots")
    return 0


sys.exit(main())

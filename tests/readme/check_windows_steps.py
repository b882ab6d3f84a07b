#!/usr/bin/env python3
"""Checks the README's Windows build steps against the sources they serve.

- Every Qt module that the CMake files ask for and every QML module that the screens import
  comes from a package of the steps' pacman list (a module missing there builds or deploys
  without it, and the screens that import it fail on the PC).
- The firewall rule of the install steps lets peers reach the transfer server: inbound TCP to
  the server's port, for the agent's program.

Usage: check_windows_steps.py <source folder>"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
readme = (root / "README.md").read_text()
problems = []

# The MSYS2 package that holds each Qt module (by CMake component and by QML URI).
COMPONENT_PACKAGES = {
    "Core": "qt6-base", "Gui": "qt6-base", "Network": "qt6-base",
    "Qml": "qt6-declarative", "Quick": "qt6-declarative", "QuickControls2": "qt6-declarative",
    "WebSockets": "qt6-websockets", "HttpServer": "qt6-httpserver",
    "ShaderTools": "qt6-shadertools", "Core5Compat": "qt6-5compat",
}
QML_PACKAGES = {"QtQml": "qt6-declarative", "QtQuick": "qt6-declarative", "Qt5Compat": "qt6-5compat"}
OWN_QML_MODULES = {"Quillarene"}

pacman = re.search(r"pacman -S((?:[^\n]*\\\n)*[^\n]*)", readme)
if not pacman:
    sys.exit("check_windows_steps: the README has no pacman line")
packages = {name[len("mingw-w64-ucrt-x86_64-"):]
            for name in re.findall(r"mingw-w64-ucrt-x86_64-[\w.+-]+", pacman.group(1))}

wanted = {}
cmake_files = [root / "CMakeLists.txt"] + sorted((root / "app").rglob("CMakeLists.txt")) + \
    sorted((root / "host").rglob("CMakeLists.txt"))
for cmake in cmake_files:
    for call in re.findall(r"find_package\(\s*Qt6\b([^)]*)\)", cmake.read_text()):
        words = call.split()
        if "COMPONENTS" not in words:
            continue
        for word in words[words.index("COMPONENTS") + 1:]:
            if word in ("OPTIONAL_COMPONENTS", "CONFIG", "NO_MODULE", "REQUIRED", "QUIET"):
                break
            wanted.setdefault(word, f"the Qt module {word} ({cmake.relative_to(root)})")
for component, why in sorted(wanted.items()):
    package = COMPONENT_PACKAGES.get(component)
    if package is None:
        problems.append(f"{why}: no MSYS2 package known for it; add it to this check's table")
    elif package not in packages:
        problems.append(f"{why} needs mingw-w64-ucrt-x86_64-{package}, not in the pacman list")

imports = {}
for qml in sorted((root / "app").rglob("*.qml")):
    for module in re.findall(r"^\s*import\s+([A-Za-z_][\w.]*)", qml.read_text(), re.M):
        if module not in OWN_QML_MODULES:
            imports.setdefault(module, qml.relative_to(root))
for module, where in sorted(imports.items()):
    package = QML_PACKAGES.get(module.split(".")[0])
    if package is None:
        problems.append(f"the QML module {module} ({where}): no MSYS2 package known for it; "
                        "add it to this check's table")
    elif package not in packages:
        problems.append(f"the QML module {module} ({where}) needs "
                        f"mingw-w64-ucrt-x86_64-{package}, not in the pacman list")

server = (root / "app/game_share/transfer/server/transfer_server.h").read_text()
port = re.search(r"kDefaultPort\s*=\s*(\d+)", server).group(1)
rules = [re.sub(r"\s*\^\n\s*", " ", rule)
         for rule in re.findall(r"netsh advfirewall firewall add rule(?:[^\n]*\^\n)*[^\n]*", readme)]
if not rules:
    problems.append("the install steps add no firewall rule for the transfer server")
for rule in rules:
    options = dict(re.findall(r'(\w+)=("[^"]*"|\S+)', rule))
    expected = {"dir": "in", "action": "allow", "protocol": "TCP", "localport": port}
    for key, value in expected.items():
        if options.get(key, "").lower() != value.lower():
            problems.append(f"the firewall rule has {key}={options.get(key)}, not {value}")
    if not options.get("program", "").strip('"').lower().endswith("\\quillarene_agent.exe"):
        problems.append(f"the firewall rule's program is {options.get('program')}, "
                        "not the agent's quillarene_agent.exe")

for problem in problems:
    print(f"check_windows_steps: {problem}")
sys.exit(1 if problems else 0)

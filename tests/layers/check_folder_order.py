#!/usr/bin/env python3
"""The folders inside each layer include one way. app/CMakeLists.txt lists each layer's folders
lowest first (FOLDERS of its quillarene_layer call, "." standing for the files at the layer's
top); a file may include a header of its own folder or of a folder listed before it, never of
one listed after it. Folders joined by "|" share one rank and include neither other. Every
folder that holds code must be listed, so no two folders of a layer can include each other,
however far round. A folder holds the code of its subfolders, unless a subfolder is listed
itself ("transfer/server"): a file belongs to the deepest listed folder it lies in.

The check first runs over small trees of its own, each with the problems it must find, then
over the source tree. Argument: the source folder."""
import collections
import pathlib
import re
import sys
import tempfile

KEYWORDS = {"FOLDERS", "USES", "QT"}
CALL = re.compile(r"^\s*quillarene_layer\(([^)]*)\)", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')
CODE = (".h", ".cpp")


def declared_orders(cmake_text):
    """{layer: [ranks, lowest first, each a list of folders] or None when the call lists none}."""
    text = re.sub(r"#[^\n]*", "", cmake_text)
    orders = {}
    for call in CALL.finditer(text):
        words = call.group(1).split()
        folders, current = None, None
        for word in words[1:]:
            if word in KEYWORDS:
                current = word
                if word == "FOLDERS":
                    folders = []
            elif current == "FOLDERS":
                folders.append(word.split("|"))
        orders[words[0]] = folders
    return orders


def folder_of(parts, listed):
    """The folder of a path inside its layer (parts after the layer's name): the deepest listed
    folder it lies in, else its first one."""
    if len(parts) == 1:
        return "."
    for depth in range(len(parts) - 1, 1, -1):
        folder = "/".join(parts[:depth])
        if folder in listed:
            return folder
    return parts[0]


def loops(edges):
    """The groups of folders that reach each other through includes (Tarjan), each sorted."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return sorted(found)


def one_round(group, edges):
    """A shortest way from the group's first folder back to it, for the report."""
    start = group[0]
    paths = collections.deque([[start]])
    seen = set()
    while paths:
        path = paths.popleft()
        for nxt in sorted(edges.get(path[-1], ())):
            if nxt == start:
                return path + [start]
            if nxt in group and nxt not in seen:
                seen.add(nxt)
                paths.append(path + [nxt])
    return group


def check(source):
    """Problems as (key, message) and a count of the includes between folders."""
    app = source / "app"
    problems = []
    between = 0
    orders = declared_orders((app / "CMakeLists.txt").read_text())
    for layer, order in orders.items():
        root = app / layer
        files = sorted(p for p in root.rglob("*") if p.is_file() and p.suffix in CODE)
        listed = [folder for group in order or [] for folder in group]
        holding = {folder_of(p.relative_to(root).parts, listed) for p in files}
        if order is None:
            problems.append((f"no order {layer}",
                             f"{layer}: its quillarene_layer call lists no FOLDERS"))
            continue
        for folder in sorted(holding - set(listed)):
            problems.append((f"unlisted {layer}/{folder}",
                             f"{layer}: folder {folder} holds code but is not in its FOLDERS"))
        for folder in listed:
            if listed.count(folder) > 1:
                problems.append((f"twice {layer}/{folder}",
                                 f"{layer}: FOLDERS lists {folder} more than once"))
            if folder not in holding:
                problems.append((f"empty {layer}/{folder}",
                                 f"{layer}: FOLDERS lists {folder}, which holds no code"))
        rank = {}
        for i, group in enumerate(order):
            for folder in group:
                rank.setdefault(folder, i)

        edges = collections.defaultdict(set)
        for path in files:
            own = folder_of(path.relative_to(root).parts, listed)
            name = path.relative_to(source).as_posix()
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                parts = match.group(1).split("/")
                if parts[0] != layer or len(parts) < 2:
                    continue
                theirs = folder_of(parts[1:], listed)
                if theirs == own:
                    continue
                between += 1
                edges[own].add(theirs)
                if own in rank and theirs in rank and rank[theirs] >= rank[own]:
                    where = "above" if rank[theirs] > rank[own] else "beside"
                    problems.append((f"{name}:{number}",
                                     f"{name}:{number}: includes {match.group(1)}, but {theirs} "
                                     f"sits {where} {own} in {layer}"))
        for group in loops(edges):
            problems.append((f"loop {layer}: {' '.join(group)}",
                             f"loop in {layer} among {', '.join(group)}: "
                             + " -> ".join(one_round(group, edges))))
    return problems, len(orders), between


# A tree whose every listed folder holds code; each case changes it (None takes a file away).
TREE = {
    "app/CMakeLists.txt": """quillarene_layer(base QT Core FOLDERS .)
quillarene_layer(game_share USES base  # the copier's files
  FOLDERS . library
    transfer)
quillarene_layer(ui USES base QT Quick FOLDERS style text)
""",
    "app/base/clock.h": "#pragma once\n",
    "app/game_share/pc_files.h": "#pragma once\n",
    "app/game_share/library/launch_item.h": '#include "game_share/pc_files.h"\n',
    "app/game_share/transfer/copier.h": '#include "game_share/library/launch_item.h"\n',
    "app/ui/style/palette.h": "#pragma once\n",
    "app/ui/text/text_style.h": '#include "ui/style/palette.h"\n',
}

# Two folders at one rank, nested below a listed one; a deeper folder that is not listed
# belongs to the one it lies in.
NESTED = {
    "app/CMakeLists.txt": TREE["app/CMakeLists.txt"].replace(
        "transfer)", "transfer transfer/server|transfer/copier)"),
    "app/game_share/transfer/server/server.h": '#include "game_share/transfer/copier.h"\n',
    "app/game_share/transfer/copier/run.h": '#include "game_share/transfer/copier/disk/sync.h"\n'
                                            '#include "game_share/library/launch_item.h"\n',
    "app/game_share/transfer/copier/disk/sync.h": '#include "game_share/transfer/copier.h"\n',
}

# Each case: its changes to the tree, and the keys of the problems the check must find.
CASES = {
    "the tree as it is": ({}, []),
    "an include that runs back up": ({
        "app/ui/style/palette.h": '#pragma once\n\n#include "ui/text/text_style.h"\n',
    }, ["app/ui/style/palette.h:3", "loop ui: style text"]),
    "one that runs up without coming back": ({
        "app/ui/text/text_style.h": "#pragma once\n",
        "app/ui/style/shadow.cpp": '#include "ui/style/palette.h"\n#include "ui/text/text_style.h"\n',
    }, ["app/ui/style/shadow.cpp:2"]),
    "down, within a folder, other layers and system headers are no problem": ({
        "app/ui/text/text_style.cpp": """#include "ui/text/text_style.h"

#include <QFont>

#include "base/clock.h"
#include "game_share/transfer/copier.h"
#include <ui/style/palette.h>
""",
    }, []),
    "the files at a layer's top, deeper folders and Win32 files": ({
        "app/game_share/pc_files.cpp": '#include "game_share/pc_files.h"\n'
                                       '#include "game_share/library/launch_item.h"\n',
        "app/game_share/library/reg_win32.cpp": '#include "game_share/transfer/disk/sync.h"\n',
        "app/game_share/transfer/disk/sync.h": '#include "game_share/transfer/copier.h"\n'
                                               '#include "game_share/library/launch_item.h"\n',
    }, ["app/game_share/pc_files.cpp:2", "app/game_share/library/reg_win32.cpp:1",
        "loop game_share: . library transfer"]),
    "every folder with code is listed, and only those": ({
        "app/CMakeLists.txt": TREE["app/CMakeLists.txt"] + "quillarene_layer(lan USES base)\n",
        "app/lan/frame.h": "#pragma once\n",
        "app/ui/shaders/glow.frag": "void main() {}\n",
        "app/ui/cards/brand.cpp": '#include "ui/style/palette.h"\n',
        "app/ui/text/text_style.h": None,
        "app/game_share/transfer/copier.h": None,
    }, ["no order lan", "unlisted ui/cards", "empty ui/text", "empty game_share/transfer"]),
    "nested folders, two of them at one rank": (NESTED, []),
    "folders at one rank include neither other": ({
        **NESTED,
        "app/game_share/transfer/server/server.h": NESTED["app/game_share/transfer/server/server.h"]
        + '#include "game_share/transfer/copier/disk/sync.h"\n',
        "app/game_share/transfer/copier/run.h": NESTED["app/game_share/transfer/copier/run.h"]
        + '#include "game_share/transfer/server/server.h"\n',
        "app/game_share/transfer/copier.h": '#include "game_share/transfer/server/server.h"\n',
    }, ["app/game_share/transfer/server/server.h:2", "app/game_share/transfer/copier/run.h:3",
        "app/game_share/transfer/copier.h:1",
        "loop game_share: transfer transfer/copier transfer/server"]),
}


def self_test():
    failures = []
    for name, (changes, expected) in CASES.items():
        files = {**TREE, **changes}
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            for path, text in files.items():
                if text is None:
                    continue
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(text)
            problems, _, _ = check(root)
        found = sorted(key for key, _ in problems)
        if found != sorted(expected):
            failures.append(f"small tree '{name}': expected {sorted(expected)}, found {found}")
    return failures


def main():
    failures = self_test()
    problems, layers, between = check(pathlib.Path(sys.argv[1]).resolve())
    for line in failures + [message for _, message in problems]:
        print(line)
    if failures or problems:
        return 1
    print(f"folder order: {len(CASES)} small trees as expected; {layers} layers, "
          f"{between} includes between folders, each downward, no loops")
    return 0


sys.exit(main())

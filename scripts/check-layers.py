#!/usr/bin/env python3
"""Checks the include lines of src/ against the layers: app above the subsystems, the subsystems
above core, core above platform; a domain file includes only the window-free platform libraries,
other domain folders, Qt Core, jsoncpp and the standard library; subsystem folders, forms and
domain alike, include each other in no cycle; only platform/data speaks to SQLite itself. Prints each include that breaks a rule and exits non-zero when there is any."""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUBSYSTEMS = {"orders", "contents", "shops", "gateways", "waybill", "printing", "download", "entry", "exchange"}
WINDOW_FREE_PLATFORM = {"text", "os", "data", "net", "sheet"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# SQLite's own interface: the program reaches it through platform/data only (the updater in
# tools/, the tests' probes and the benchmarks' bare baselines are outside src/ and may).
SQLITE = re.compile(r"\bsqlite3_\w+|<sqlite3\.h>")


def qt_core_headers():
    for query in (["qtpaths6", "--query", "QT_INSTALL_HEADERS"], ["qmake6", "-query", "QT_INSTALL_HEADERS"]):
        try:
            folder = subprocess.run(query, capture_output=True, text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            continue
        if os.path.isdir(os.path.join(folder, "QtCore")):
            return set(os.listdir(os.path.join(folder, "QtCore")))
    for folder in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6", "/usr/include/qt6"):
        if os.path.isdir(os.path.join(folder, "QtCore")):
            return set(os.listdir(os.path.join(folder, "QtCore")))
    sys.exit("check-layers: Qt Core's headers not found")


def layer_of(folder):
    """0 platform, 1 core, 2 a subsystem, 3 app; None for a folder outside the layers."""
    if folder == "platform":
        return 0
    if folder == "core":
        return 1
    if folder in SUBSYSTEMS:
        return 2
    if folder == "app":
        return 3
    return None


def domain_fault(target, system, core_headers):
    parts = target.split("/")
    if system:
        if re.fullmatch(r"Qt(Core)?/.*|Q[A-Za-z]+", target):
            name = parts[-1]
            if target.startswith("QtCore/") or (len(parts) == 1 and name in core_headers):
                return None
            return "a Qt header beyond Qt Core"
        if parts[0] in ("QtGui", "QtWidgets") or parts[0].startswith("Qt"):
            return "a Qt header beyond Qt Core"
        return None
    if len(parts) == 1:  # beside the including file
        return None
    if parts[0] == "platform":
        return None if len(parts) > 2 and parts[1] in WINDOW_FREE_PLATFORM else "a platform library with windows"
    if len(parts) > 2 and parts[1] == "domain":
        return None
    return "a header with windows"


def cycles(edges):
    """The strongly connected groups of two or more folders (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, {})):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.add(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(group)

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def cycle_faults(edges):
    faults = []
    for group in cycles(edges):
        links = [f"{source} -> {target} ({edges[source][target]})" for source in sorted(group)
                 for target in sorted(edges[source]) if target in group]
        faults.append("subsystems include each other in a cycle: " + "; ".join(links))
    return faults


def main():
    core_headers = qt_core_headers()
    # Tracked files and new ones not yet added; a deleted file is skipped.
    files = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "--", "src/*.h", "src/*.cpp"],
                           cwd=ROOT, capture_output=True, text=True, check=True).stdout.split()
    faults = []
    edges = {}  # subsystem -> subsystem it includes -> the first include line seen
    for path in files:
        if not os.path.exists(os.path.join(ROOT, path)):
            continue
        parts = path.split("/")
        folder = parts[1]
        # Domain files and the platform's libraries without windows keep to the same includes.
        domain = len(parts) > 3 and (parts[2] == "domain" or (folder == "platform" and parts[2] in WINDOW_FREE_PLATFORM))
        own = layer_of(folder)
        with open(os.path.join(ROOT, path), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                if not path.startswith("src/platform/data/"):
                    sqlite = SQLITE.search(line)
                    if sqlite:
                        faults.append(f"{path}:{number}: SQLite used outside platform/data: {sqlite.group(0)}")
                match = INCLUDE.match(line)
                if not match:
                    continue
                system, target = match.group(1) == "<", match.group(2)
                if domain:
                    why = domain_fault(target, system, core_headers)
                    if why:
                        faults.append(f"{path}:{number}: window-free code includes {why}: {target}")
                if system or own is None:
                    continue
                included = layer_of(target.split("/")[0])
                if included is not None and included > own and not domain:
                    faults.append(f"{path}:{number}: includes a layer above it: {target}")
                # A folder's forms and domain count as one: forms that reach another folder's
                # domain while that folder's forms reach back still tie the two folders together.
                if own == 2 and included == 2 and target.split("/")[0] != folder:
                    edges.setdefault(folder, {}).setdefault(target.split("/")[0], f"{path}:{number}")
    faults += cycle_faults(edges)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s): includes that climb, leave the domain or close a cycle, SQLite outside platform/data", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

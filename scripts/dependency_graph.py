#!/usr/bin/env python3
"""Prints the dependency graph of src/ and fails on loops and on links against the layers.

usage: dependency_graph.py [--src DIR] [--build DIR] [--dot] [--nm NM]

The nodes are the source files under --src, a header and the .cpp of the same stem taken as one
unit: dir/name stands for dir/name.h and dir/name.cpp, so that x.cpp including x.h is no edge.
A node depends on another when one of its files
  - includes a file of the other (`#include "..."`, relative to --src or to the including file),
    kind "include";
  - is a .cpp that uses an external symbol which exactly one other project .cpp defines, read
    with nm from the object files of the build directory --build (DIR/src/**/CMakeFiles/
    <target>.dir/<file>.cpp.o), kind "call". A symbol defined in several .cpp files (inline
    functions, weak symbols, the bipartition variables each program defines for itself) names
    no single file and gives no edge; library symbols are defined by no project file.
Without --build only the include edges are known (a note on standard error says so).

The targets come from the CMakeLists.txt files under --src (add_library, add_executable,
target_sources, target_link_libraries). A folder is a directory right under --src.

Printed to standard output: every node with its dependencies, every target with its folder and
linked targets, then each loop (a strongly connected set of more than one node, shown as short
cycles that together pass through all of its nodes, each edge with its kinds) and each violation
of the layers, one line each:
  - a folder holds no library or more than one (the folder tools holds executables only), or an
    executable that does not link its folder's library;
  - a target links a target of a folder that links back to its own folder (directly or
    transitively), or targets that link each other in a circle;
  - a file depends on a file of a target that its own target does not link, directly or
    transitively (a header belongs to the target of its .cpp, a header alone to its folder's
    libraries), or a .cpp is built by no target.
With --dot the graph is printed as Graphviz dot instead (one cluster per folder, call-only edges
dashed, edges inside a loop red), and the loops and violations go to standard error.

Exit status: 0 when there is no loop and no violation, 1 when there is any, 2 when the
directories cannot be read (no object file under --build, nm failing, no src directory).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from collections import defaultdict, deque

HEADER_SUFFIXES = (".h", ".hpp")
SOURCE_SUFFIXES = (".cpp", ".cc")
# The folder that may hold executables only (the researcher's tools beside the programs).
TOOLS_FOLDER = "tools"
# nm types of the global definitions that can satisfy another file's reference: text, data,
# bss, read-only data, weak objects and weak functions.
DEFINED_TYPES = set("TDBRVW")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def note(message):
    print(message, file=sys.stderr)


def fail_usage(message):
    note(f"dependency_graph.py: {message}")
    sys.exit(2)


def node_of(path):
    """dir/name for dir/name.h and dir/name.cpp: a header and its .cpp are one unit."""
    return os.path.splitext(path)[0]


def folder_of(path):
    """The directory right under src/ that holds the file ('.' for a file in src/ itself)."""
    parts = path.split("/")
    return parts[0] if len(parts) > 1 else "."


def source_files(src):
    """Every .h and .cpp under src, as paths relative to it with '/' separators."""
    found = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(HEADER_SUFFIXES + SOURCE_SUFFIXES):
                found.append(os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/"))
    return found


def include_edges(src, files):
    """(file, included file) for every `#include "..."` that names a project file. The name is
    looked up relative to src first (the project's include root), then to the including file's
    directory; an include that names neither is a system or generated header and gives no
    edge."""
    known = set(files)
    edges = []
    for path in files:
        with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE_RE.findall(text):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
            beside = beside.replace(os.sep, "/")
            target = name if name in known else beside if beside in known else None
            if target is not None and target != path:
                edges.append((path, target))
    return edges


def object_files(build, src):
    """(source file relative to src, target, object path) for each object file under
    build/src/**/CMakeFiles/<target>.dir/. CMake mirrors the source tree in the build tree and
    names an object after its source path relative to the CMakeLists.txt directory ('..' spelt
    '__'), so the source is found from the path alone; objects of files no longer in src (a
    stale build) are left out with a note."""
    top = os.path.join(build, "src")
    found = []
    for root, dirs, files in os.walk(top):
        dirs.sort()
        rel = os.path.relpath(root, top).replace(os.sep, "/").split("/")
        if "CMakeFiles" not in rel:
            continue
        at = rel.index("CMakeFiles")
        if len(rel) <= at + 1 or not rel[at + 1].endswith(".dir"):
            continue
        cmake_dir = "/".join(rel[:at])  # the CMakeLists.txt directory, relative to src
        target = rel[at + 1][: -len(".dir")]
        inner = ["." if p == "." else ".." if p == "__" else p for p in rel[at + 2 :]]
        for name in sorted(files):
            stem, suffix = os.path.splitext(name)
            if suffix != ".o" or not stem.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.normpath(os.path.join(cmake_dir, *inner, stem)).replace(os.sep, "/")
            obj = os.path.join(root, name)
            if path.startswith("../") or not os.path.isfile(os.path.join(src, path)):
                note(f"note: {obj} has no source under {src}: left out (stale build?)")
                continue
            if os.path.getmtime(obj) < os.path.getmtime(os.path.join(src, path)):
                note(f"note: {obj} is older than src/{path}: rebuild for exact call edges")
            found.append((path, target, obj))
    return found


def symbols(obj, nm):
    """(defined, undefined) global symbol names of one object file, mangled."""
    try:
        out = subprocess.run([nm, "-P", obj], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        fail_usage(f"{nm} -P {obj} failed: {e}")
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        if parts[1] in DEFINED_TYPES:
            defined.add(parts[0])
        elif parts[1] == "U":
            undefined.add(parts[0])
    return defined, undefined


def call_edges(objects, nm):
    """(file, file, symbol) for each symbol that a .cpp uses and exactly one other .cpp defines.
    A .cpp compiled into several targets counts once, with the union of its objects' symbols."""
    defined, undefined = defaultdict(set), defaultdict(set)
    for path, _, obj in objects:
        d, u = symbols(obj, nm)
        defined[path] |= d
        undefined[path] |= u
    definers = defaultdict(set)
    for path, names in defined.items():
        for name in names:
            definers[name].add(path)
    edges = []
    for path, names in undefined.items():
        for name in sorted(names):
            owners = definers.get(name, ())
            if len(owners) == 1 and path not in owners:
                edges.append((path, next(iter(owners)), name))
    return edges


def demangle(names):
    """Readable names for the symbols shown, by one c++filt call (the mangled names without
    it)."""
    names = sorted(names)
    tool = shutil.which("c++filt")
    if not names or tool is None:
        return {n: n for n in names}
    out = subprocess.run([tool], input="\n".join(names) + "\n", capture_output=True, text=True)
    lines = out.stdout.splitlines()
    return dict(zip(names, lines)) if len(lines) == len(names) else {n: n for n in names}


# --- CMake -------------------------------------------------------------------------------------

COMMAND_RE = re.compile(r"[A-Za-z_]\w*\s*\(")


def cmake_commands(text):
    """(command in lower case, arguments, line) of each command call in a CMakeLists.txt: comments
    left out, arguments split at blanks outside quotes and parentheses, quotes removed, so that
    a list may span several lines."""
    commands = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
        if c == "#":
            while i < n and text[i] != "\n":
                i += 1
            continue
        m = COMMAND_RE.match(text, i)
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            name = m.group(0).split("(")[0].strip().lower()
            start_line = line
            i = m.end()
            args, word, depth, quoted = [], "", 0, False
            while i < n:
                c = text[i]
                if c == "\n":
                    line += 1
                if quoted:
                    if c == "\\" and i + 1 < n:
                        word += text[i + 1]
                        i += 2
                        continue
                    if c == '"':
                        quoted = False
                    else:
                        word += c
                elif c == '"':
                    quoted = True
                elif c == "#":
                    while i < n and text[i] != "\n":
                        i += 1
                    continue
                elif c == "(":
                    depth += 1
                    word += c
                elif c == ")":
                    if depth == 0:
                        break
                    depth -= 1
                    word += c
                elif c.isspace() and depth == 0:
                    if word:
                        args.append(word)
                    word = ""
                else:
                    word += c
                i += 1
            if word:
                args.append(word)
            commands.append((name, args, start_line))
        i += 1
    return commands


LIBRARY_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE"}
SOURCE_KEYWORDS = {"EXCLUDE_FROM_ALL", "WIN32", "MACOSX_BUNDLE", "PUBLIC", "PRIVATE", "INTERFACE"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE",
                 "LINK_INTERFACE_LIBRARIES", "debug", "optimized", "general"}


def read_targets(src, project_dir):
    """name -> {kind, type, folder, cmake, sources (relative to src), links} from every
    CMakeLists.txt under src. Variables set by set() in the same file, and the source and project
    directories, are expanded; an argument that still holds a variable is left out with a note."""
    targets = {}
    for root, dirs, files in os.walk(src):
        dirs.sort()
        if "CMakeLists.txt" not in files:
            continue
        cmake = os.path.join(root, "CMakeLists.txt")
        here = os.path.relpath(root, src).replace(os.sep, "/")
        variables = {"CMAKE_CURRENT_SOURCE_DIR": os.path.abspath(root),
                     "CMAKE_CURRENT_LIST_DIR": os.path.abspath(root),
                     "PROJECT_SOURCE_DIR": project_dir, "CMAKE_SOURCE_DIR": project_dir}
        with open(cmake, encoding="utf-8") as f:
            commands = cmake_commands(f.read())

        def expand(args, line):
            out = []
            for a in args:
                for _ in range(5):
                    b = re.sub(r"\$\{(\w+)\}", lambda m: variables.get(m.group(1), m.group(0)), a)
                    if b == a:
                        break
                    a = b
                if "${" in a or "$<" in a:
                    note(f"note: {cmake}:{line}: '{a}' left out (not expanded)")
                    continue
                out.extend(a.split(";"))
            return [a for a in out if a]

        def source_path(name):
            full = name if os.path.isabs(name) else os.path.join(root, name)
            return os.path.relpath(os.path.normpath(full), src).replace(os.sep, "/")

        for name, raw, line in commands:
            if name == "set" and raw:
                variables[raw[0]] = ";".join(expand(raw[1:], line))
                continue
            if name not in ("add_library", "add_executable", "target_sources",
                            "target_link_libraries") or not raw:
                continue
            args = expand(raw, line)
            if not args:
                continue
            tname, rest = args[0], args[1:]
            if name in ("add_library", "add_executable"):
                if "ALIAS" in rest or "IMPORTED" in rest:
                    continue
                kinds = [a for a in rest if a in LIBRARY_KINDS]
                targets[tname] = {
                    "kind": "library" if name == "add_library" else "executable",
                    "type": kinds[0] if kinds else ("STATIC" if name == "add_library" else ""),
                    "folder": folder_of(here + "/x") if here != "." else ".",
                    "cmake": f"{cmake}:{line}", "sources": set(), "links": []}
                rest = [a for a in rest if a not in LIBRARY_KINDS | SOURCE_KEYWORDS]
                targets[tname]["sources"] |= {source_path(a) for a in rest}
            elif tname not in targets:
                note(f"note: {cmake}:{line}: {name}({tname} ...) before the target is added")
            elif name == "target_sources":
                rest = [a for a in rest if a not in SOURCE_KEYWORDS]
                targets[tname]["sources"] |= {source_path(a) for a in rest}
            else:
                for a in rest:
                    if a not in LINK_KEYWORDS and a not in targets[tname]["links"]:
                        targets[tname]["links"].append(a)
    return targets


# --- graphs ------------------------------------------------------------------------------------

def strongly_connected(nodes, succ):
    """The strongly connected components of the graph (Tarjan's algorithm, iterative so that a
    long chain cannot exhaust Python's recursion)."""
    index, low, on_stack, stack, comps, counter = {}, {}, set(), [], [], 0
    for root in sorted(nodes):
        if root in index:
            continue
        work = [(root, iter(sorted(succ.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(succ.get(w, ())))))
                    advanced = True
                    break
                if w in on_stack:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                comps.append(sorted(comp))
    return comps


def shortest_cycle(start, succ, inside):
    """A shortest cycle start -> ... -> start through the nodes of `inside` (breadth first)."""
    parent = {start: None}
    queue = deque([start])
    while queue:
        v = queue.popleft()
        for w in sorted(succ.get(v, ())):
            if w == start:
                path = [v]
                while parent[path[-1]] is not None:
                    path.append(parent[path[-1]])
                return list(reversed(path)) + [start]
            if w in inside and w not in parent:
                parent[w] = v
                queue.append(w)
    return None


def covering_cycles(comp, succ):
    """Short cycles that together pass through every node of a strongly connected set: a
    shortest cycle through each node that no earlier cycle passes through."""
    inside, covered, cycles = set(comp), set(), []
    for v in comp:
        if v not in covered:
            cycle = shortest_cycle(v, succ, inside)
            cycles.append(cycle)
            covered |= set(cycle)
    return cycles


def reach(start, succ):
    """Every node reachable from start by one edge or more."""
    seen, todo = set(), list(succ.get(start, ()))
    while todo:
        v = todo.pop()
        if v not in seen:
            seen.add(v)
            todo.extend(succ.get(v, ()))
    return seen


def path_between(starts, goals, succ):
    """A shortest path from one of starts to one of goals (breadth first), or None."""
    parent = {s: None for s in starts}
    queue = deque(sorted(starts))
    while queue:
        v = queue.popleft()
        if v in goals:
            path = [v]
            while parent[path[-1]] is not None:
                path.append(parent[path[-1]])
            return list(reversed(path))
        for w in sorted(succ.get(v, ())):
            if w not in parent:
                parent[w] = v
                queue.append(w)
    return None


# --- checks ------------------------------------------------------------------------------------

def layer_violations(targets, files, file_edges, file_of_target):
    """One line for each break of the layers (see the module's description)."""
    out = []
    project = set(targets)
    links = {t: [u for u in d["links"] if u in project] for t, d in targets.items()}
    by_folder = defaultdict(lambda: {"library": [], "executable": []})
    for t, d in sorted(targets.items()):
        by_folder[d["folder"]][d["kind"]].append(t)
    folders = sorted(set(by_folder) | {folder_of(f) for f in files})

    # A folder is one layer: one library, and executables that link it.
    for folder in folders:
        libs, exes = by_folder[folder]["library"], by_folder[folder]["executable"]
        if folder == TOOLS_FOLDER:
            for lib in libs:
                out.append(f"folder src/{folder} holds library {lib}: it holds executables only")
            continue
        if not libs:
            out.append(f"folder src/{folder} holds no library")
        elif len(libs) > 1:
            out.append(f"folder src/{folder} holds {len(libs)} libraries: {', '.join(libs)}")
        else:
            for exe in exes:
                if libs[0] not in links[exe]:
                    out.append(f"executable {exe} in src/{folder} does not link its folder's "
                               f"library {libs[0]}")

    # Links go one way between folders, and never around a circle of targets.
    folder_succ = defaultdict(set)
    for t, us in links.items():
        for u in us:
            if targets[u]["folder"] != targets[t]["folder"]:
                folder_succ[targets[t]["folder"]].add(targets[u]["folder"])
    for t in sorted(links):
        for u in links[t]:
            x, y = targets[t]["folder"], targets[u]["folder"]
            if x != y and x in reach(y, folder_succ):
                back = path_between({y}, {x}, folder_succ)
                out.append(f"target {t} (src/{x}) links {u} (src/{y}), and src/{y} links back "
                           f"to src/{x}: " + " -> ".join(f"src/{f}" for f in back))
    for comp in strongly_connected(set(links), links):
        if len(comp) > 1:
            cycle = shortest_cycle(comp[0], links, set(comp))
            out.append("targets link each other in a circle: " + " -> ".join(cycle))

    # Every file dependency is carried by a link: the using file's target links the target of
    # the file it uses.
    closure = {t: reach(t, links) | {t} for t in links}
    owners = {}
    for path in files:
        owners[path] = set(file_of_target.get(path, ()))
        if not owners[path] and path.endswith(HEADER_SUFFIXES):
            stem = node_of(path)
            for other in files:
                if other.endswith(SOURCE_SUFFIXES) and node_of(other) == stem:
                    owners[path] |= file_of_target.get(other, set())
            if not owners[path]:
                owners[path] = set(by_folder[folder_of(path)]["library"])
        if not owners[path] and path.endswith(SOURCE_SUFFIXES):
            out.append(f"src/{path} is built by no target")
    for a, b, kind in sorted(file_edges):
        for ta in sorted(owners[a]):
            if owners[b] and not owners[b] & closure[ta]:
                out.append(f"src/{a} ({ta}) {kind} src/{b} ({', '.join(sorted(owners[b]))}): "
                           f"{ta} does not link {' or '.join(sorted(owners[b]))}")
    return out


def describe_edge(kinds, names, limit=3):
    """'include', 'call SYMBOLS' (the first few, demangled) or both, for a loop's edge."""
    parts = []
    if kinds.get("include"):
        parts.append("include")
    calls = sorted(names[s] for s in kinds.get("call", ()))
    if calls:
        more = f" +{len(calls) - limit} more" if len(calls) > limit else ""
        shown = ", ".join(calls[:limit]) + more
        parts.append(f"call {shown}")
    return "; ".join(parts)


def dot(nodes, edges, targets, loop_edges):
    """The node graph as Graphviz dot, one cluster per folder labelled with its targets."""
    lines = ["digraph dependencies {", "  rankdir=LR;", '  node [shape=box, fontsize=10];',
             "  // solid: include (maybe call too); dashed: call only; red: inside a loop"]
    by_folder = defaultdict(list)
    for n in sorted(nodes):
        by_folder[folder_of(n)].append(n)
    libs = defaultdict(list)
    for t, d in sorted(targets.items()):
        libs[d["folder"]].append(t)
    for i, folder in enumerate(sorted(by_folder)):
        label = f"src/{folder}" + (f": {', '.join(libs[folder])}" if libs[folder] else "")
        lines.append(f'  subgraph "cluster_{i}" {{')
        lines.append(f'    label="{label}";')
        for n in by_folder[folder]:
            lines.append(f'    "{n}" [label="{n.split("/", 1)[-1]}"];')
        lines.append("  }")
    for (a, b), kinds in sorted(edges.items()):
        attrs = []
        if not kinds.get("include"):
            attrs.append("style=dashed")
        if (a, b) in loop_edges:
            attrs.append("color=red")
        lines.append(f'  "{a}" -> "{b}"' + (f" [{', '.join(attrs)}]" if attrs else "") + ";")
    lines.append("}")
    return lines


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--src", default=os.path.join(here, "..", "src"),
                        help="the source tree (default: src/ beside scripts/)")
    parser.add_argument("--build", help="a build directory whose object files give the call edges")
    parser.add_argument("--dot", action="store_true", help="print Graphviz dot instead of lines")
    parser.add_argument("--nm", default="nm", help="the nm program (default: nm)")
    args = parser.parse_args()

    src = os.path.normpath(args.src)
    if not os.path.isdir(src):
        fail_usage(f"no source directory {src}")
    files = source_files(src)
    file_edges = [(a, b, "includes") for a, b in include_edges(src, files)]
    objects = []
    if args.build:
        objects = object_files(args.build, src)
        if not objects:
            fail_usage(f"no object file under {args.build}/src/**/CMakeFiles/*.dir: build first")
        calls = call_edges(objects, args.nm)
    else:
        note("note: no --build: call edges unknown, include edges only")
        calls = []
    file_edges += sorted({(a, b, "calls into") for a, b, _ in calls})

    nodes = {node_of(f) for f in files}
    edges = defaultdict(lambda: {"include": False, "call": set()})
    for a, b in include_edges(src, files):
        if node_of(a) != node_of(b):
            edges[(node_of(a), node_of(b))]["include"] = True
    for a, b, symbol in calls:
        if node_of(a) != node_of(b):
            edges[(node_of(a), node_of(b))]["call"].add(symbol)
    succ = defaultdict(set)
    for a, b in edges:
        succ[a].add(b)
    names = demangle({s for k in edges.values() for s in k["call"]})

    project_dir = os.path.abspath(os.path.join(src, ".."))
    targets = read_targets(src, project_dir)
    file_of_target = defaultdict(set)
    for t, d in targets.items():
        for f in d["sources"]:
            file_of_target[f].add(t)
    for path, target, obj in objects:
        if target in targets and target not in file_of_target.get(path, ()):
            note(f"note: {obj}: src/{path} is not a source of {target} in the CMakeLists.txt")

    comps = [c for c in strongly_connected(nodes, succ) if len(c) > 1]
    loops = []
    for comp in comps:
        for cycle in covering_cycles(comp, succ):
            text = cycle[0]
            for a, b in zip(cycle, cycle[1:]):
                text += f" -[{describe_edge(edges[(a, b)], names)}]-> {b}"
            loops.append(f"loop: {text}")
    comp_of = {n: i for i, comp in enumerate(comps) for n in comp}
    loop_edges = {(a, b) for a, b in edges if a in comp_of and comp_of[a] == comp_of.get(b)}
    violations = layer_violations(targets, files, file_edges, file_of_target)

    if args.dot:
        print("\n".join(dot(nodes, edges, targets, loop_edges)))
        report = sys.stderr
    else:
        print("# files: dir/name stands for dir/name.h and dir/name.cpp; -> what it includes or "
              "calls into")
        for n in sorted(nodes):
            print(f"{n} -> {', '.join(sorted(succ.get(n, ())))}".rstrip())
        print("\n# targets: name (kind, folder) -> linked targets")
        for t, d in sorted(targets.items(), key=lambda td: (td[1]["folder"], td[0])):
            kind = f"{d['type']} library" if d["kind"] == "library" else "executable"
            links = [u if u in targets else f"{u} (external)" for u in d["links"]]
            print(f"{t} ({kind}, src/{d['folder']}) -> {', '.join(links)}".rstrip())
        print()
        report = sys.stdout
    for comp in comps:
        print(f"strongly connected: {', '.join(comp)}", file=report)
    for line in loops + violations:
        print(line, file=report)
    if comps or violations:
        print(f"FAILED: {len(comps)} strongly connected set(s) of files, {len(violations)} "
              f"violation(s) of the layers", file=report)
        return 1
    print("OK: no loop, every dependency carried by a link", file=report)
    return 0


if __name__ == "__main__":
    sys.exit(main())

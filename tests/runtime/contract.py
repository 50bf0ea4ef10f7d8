#!/usr/bin/env python3
"""The C names of the plug-in's contract, from its headers after the preprocessor.

The plug-in is compiled with hidden visibility; a name is part of its contract when a
header declares it between "#pragma GCC visibility push(default)" and "pop", outside any
namespace or class. Reads the preprocessed headers (c++ -E), writes the names, one quoted
C string per line, for the symbol test to include.

  contract.py PREPROCESSED OUT --root DIR [--root DIR ...]

Only pragmas in files under a root count (the system headers are left alone).
"""

import argparse
import re
import sys

TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|[A-Za-z_]\w*|\d[\w.]*|::|\S')
MARKER = re.compile(r'^#\s*(\d+)\s+"([^"]*)"')
PRAGMA = re.compile(r"^#\s*pragma\s+GCC\s+visibility\s+(push\s*\(\s*(\w+)\s*\)|pop)")
SKIP_STATEMENTS = {"typedef", "using", "static_assert", "template", "static", "constexpr", "struct", "class",
                   "union", "enum", "namespace", "friend"}


def regions(text, roots):
    """The source text inside default-visibility regions opened in files under roots."""
    out, stack, current = [], [], ""
    for line in text.splitlines():
        m = MARKER.match(line)
        if m:
            current = m.group(2)
            continue
        p = PRAGMA.match(line)
        if p:
            if any(current.startswith(r) for r in roots):
                if p.group(1) == "pop":
                    if not stack:
                        sys.exit(f"contract.py: {current}: visibility pop without push")
                    stack.pop()
                else:
                    stack.append(p.group(2))
            continue
        if line.startswith("#"):
            continue
        if stack and stack[-1] == "default":
            out.append(line)
        else:
            out.append(";")  # a region boundary also ends a statement
    return "\n".join(out)


def skip_group(toks, i):
    """Index after the bracket group that opens at toks[i]."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    close, depth = pairs[toks[i]], 0
    opener = toks[i]
    while i < len(toks):
        if toks[i] == opener:
            depth += 1
        elif toks[i] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    sys.exit("contract.py: unbalanced brackets")


def declared_name(stmt):
    """The name a file-scope declaration declares, or None for a declaration of no object."""
    label, toks, i = None, [], 0
    while i < len(stmt):
        t = stmt[i]
        if t in ("__attribute__", "__declspec", "alignas") and i + 1 < len(stmt) and stmt[i + 1] == "(":
            i = skip_group(stmt, i + 1)
            continue
        if t == "[" and i + 1 < len(stmt) and stmt[i + 1] == "[":
            i = skip_group(stmt, i)
            continue
        if t in ("asm", "__asm__", "__asm") and i + 1 < len(stmt) and stmt[i + 1] == "(":
            end = skip_group(stmt, i + 1)
            label = "".join(s[1:-1] for s in stmt[i + 2:end - 1] if s.startswith('"'))
            i = end
            continue
        if t == "extern" and i + 1 < len(stmt) and stmt[i + 1] == '"C"':
            i += 2
            continue
        toks.append(t)
        i += 1
    if not toks or toks[0] in SKIP_STATEMENTS or "static" in toks or "constexpr" in toks:
        return None  # no object, or one of internal linkage
    if "(" not in toks and "const" in toks and "extern" not in toks:
        return None
    if "(" in toks:  # a function: the name stands before its parameter list
        name = toks[toks.index("(") - 1]
    else:  # an object: the last name before its bounds or initialiser
        end = len(toks)
        for stop in ("=", "["):
            if stop in toks:
                end = min(end, toks.index(stop))
        name = toks[end - 1]
    return label or (name if re.fullmatch(r"[A-Za-z_]\w*", name) else None)


def names(text):
    toks = TOKEN.findall(text)
    found, stmt, i = set(), [], 0
    while i < len(toks):
        t = toks[i]
        if t == ";":
            if stmt:
                n = declared_name(stmt)
                if n:
                    found.add(n)
            stmt, i = [], i + 1
        elif t == "{":
            if stmt == ["extern", '"C"']:  # a linkage block: its declarations are at file scope
                stmt, i = [], i + 1
            elif stmt and (stmt[0] in SKIP_STATEMENTS or "=" in stmt):
                i = skip_group(toks, i)  # a type's body or an initialiser: the statement goes on
                stmt.append("{}")
            else:  # a function body ends the definition
                n = declared_name(stmt)
                if n:
                    found.add(n)
                stmt, i = [], skip_group(toks, i)
        elif t == "}":  # the end of a linkage block
            stmt, i = [], i + 1
        else:
            stmt.append(t)
            i += 1
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("preprocessed")
    ap.add_argument("out")
    ap.add_argument("--root", action="append", required=True)
    a = ap.parse_args()
    with open(a.preprocessed) as f:
        found = names(regions(f.read(), a.root))
    if not found:
        sys.exit("contract.py: no name of the contract found")
    with open(a.out, "w") as f:
        f.write("// Generated by contract.py. Do not edit.\n")
        f.writelines(f'"{n}",\n' for n in sorted(found))


if __name__ == "__main__":
    main()

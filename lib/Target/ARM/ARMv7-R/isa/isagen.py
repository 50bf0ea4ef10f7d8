#!/usr/bin/env python3
"""Instruction-set generator.

Reads instruction-set description files (see the header of arm.isa for the
syntax) and writes, into the output directory:

  Handlers.h      handler-identity enumeration, decoder declarations
  Handlers.cpp    handler-name table
  Fields.h        extern "C" declarations of the operand-field extractors
  FieldsInline.h  the same extractors as static inline functions
  Fields.cpp      exported out-of-line extractors
  Decode<Isa>.cpp one decode tree per @decoder line
  Catalogue.h     form table (fixed bits, masks, fields) for tests

Every error names the description file and line.
"""

import argparse
import os
import re
import sys


class IsaError(Exception):
    pass


def fail(where, msg):
    raise IsaError(f"{where}: error: {msg}")


ISA_WIDTH = {"a32": 32, "t16": 16, "t32": 32}
KINDS = ("cond", "uncond", "al", "-")
FLAGS = ("notimpl", "noextract")
FULL = 0xFFFFFFFF


# ---------------------------------------------------------------- cube sets
# A cube is (mask, value): the words w with (w & mask) == value.

def cube_meet(a, b):
    """Intersection of two cubes, or None."""
    if (a[0] & b[0]) & (a[1] ^ b[1]):
        return None
    return (a[0] | b[0], a[1] | b[1])


def cube_minus(a, b):
    """a minus b as a list of disjoint cubes."""
    if cube_meet(a, b) is None:
        return [a]
    out = []
    mask, val = a
    free = b[0] & ~mask
    for bit in range(31, -1, -1):
        m = 1 << bit
        if not free & m:
            continue
        # words of a that differ from b on this bit (and agree on the bits before)
        out.append((mask | m, val | ((~b[1]) & m)))
        mask |= m
        val |= b[1] & m
    return out


def set_minus(cubes, b):
    out = []
    for c in cubes:
        out.extend(cube_minus(c, b))
    return out


def set_minus_all(cubes, bs):
    for b in bs:
        cubes = set_minus(cubes, b)
        if not cubes:
            break
    return cubes


# ---------------------------------------------------------------- model

class Field:
    def __init__(self, name, ranges, signed, letter, extra):
        self.name = name
        self.ranges = ranges      # list of (hi, lo) word bits, or ('z', n)
        self.signed = signed
        self.letter = letter
        self.extra = extra        # reads bits outside the form's own fields

    def width(self):
        return sum(r[1] if r[0] == "z" else r[0] - r[1] + 1 for r in self.ranges)

    def bits(self):
        m = 0
        for r in self.ranges:
            if r[0] != "z":
                for b in range(r[1], r[0] + 1):
                    m |= 1 << b
        return m

    def getter(self, form):
        return f"emu__getField_{form.name}_{self.name}_{'s' if self.signed else 'u'}"

    def expr(self, var="insn"):
        terms = []
        shift = 0
        for r in reversed(self.ranges):
            if r[0] == "z":
                shift += r[1]
                continue
            hi, lo = r
            w = hi - lo + 1
            t = f"({var} >> {lo})" if lo else var
            t = f"({t} & 0x{(1 << w) - 1:X}u)"
            if shift:
                t = f"({t} << {shift})"
            terms.append(t)
            shift += w
        if not terms:
            e = "0u"
        else:
            e = " | ".join(reversed(terms))
        if self.signed:
            s = 32 - self.width()
            return f"static_cast<int32_t>(({e}) << {s}) >> {s}" if s else f"static_cast<int32_t>({e})"
        return e


class Form:
    def __init__(self, isa, name, kind, where):
        self.isa = isa
        self.name = name
        self.kind = kind
        self.where = where
        self.mask = 0          # tested fixed bits
        self.value = 0
        self.encoding = 0      # record value: fixed bits, '+' bits as 1
        self.ignored = 0       # fixed bits that decoding does not test
        self.fieldbits = 0     # operand-field bits
        self.fields = []
        self.exclusions = []   # cubes of words the form does not take
        self.flags = set()
        self.pattern = ""
        self.index = -1

    def cube(self):
        return (self.mask, self.value)


class Split:
    def __init__(self, isa, conds, bits, where):
        self.isa = isa
        self.conds = conds     # list of (mask, value, negate)
        self.bits = bits       # positions, most significant index bit first
        self.where = where


class Decoder:
    def __init__(self, isa, func, undefined, where):
        self.isa = isa
        self.func = func
        self.undefined = undefined
        self.where = where


class Description:
    def __init__(self):
        self.forms = []
        self.by_name = {}
        self.splits = []
        self.decoders = []
        self.files = []


# ---------------------------------------------------------------- parsing

def parse_bitlist(text, where, width=32):
    """'24:23,21:20,4' -> [24, 23, 21, 20, 4]."""
    bits = []
    for part in text.split(","):
        m = re.fullmatch(r"(\d+)(?::(\d+))?", part)
        if not m:
            fail(where, f"bad bit range '{part}'")
        hi = int(m.group(1))
        lo = int(m.group(2)) if m.group(2) is not None else hi
        if hi < lo or hi >= width:
            fail(where, f"bad bit range '{part}'")
        bits.extend(range(hi, lo - 1, -1))
    if len(set(bits)) != len(bits):
        fail(where, f"bit given twice in '{text}'")
    return bits


def parse_ranges(text, where):
    """'15:12,22,z1' -> [(15, 12), (22, 22), ('z', 1)]."""
    out = []
    for part in text.split(","):
        m = re.fullmatch(r"z(\d+)", part)
        if m:
            out.append(("z", int(m.group(1))))
            continue
        m = re.fullmatch(r"(\d+)(?::(\d+))?", part)
        if not m:
            fail(where, f"bad field range '{part}'")
        hi = int(m.group(1))
        lo = int(m.group(2)) if m.group(2) is not None else hi
        if hi < lo or hi > 31:
            fail(where, f"bad field range '{part}'")
        out.append((hi, lo))
    return out


def runs_of(bits):
    """Bit positions (high to low) to (hi, lo) runs."""
    runs = []
    for b in bits:
        if runs and runs[-1][1] == b + 1:
            runs[-1] = (runs[-1][0], b)
        else:
            runs.append((b, b))
    return runs


def parse_value(text, width, where):
    """Binary string with 0/1/x of the given width, or 0x hex: -> (mask, value)."""
    if text.startswith("0x"):
        try:
            v = int(text, 16)
        except ValueError:
            fail(where, f"bad value '{text}'")
        if v >> width:
            fail(where, f"value '{text}' wider than {width} bits")
        return ((1 << width) - 1, v)
    if len(text) != width or not re.fullmatch(r"[01x]+", text):
        fail(where, f"value '{text}' must be {width} binary digits (0, 1, x) or 0x hex")
    mask = val = 0
    for ch in text:
        mask <<= 1
        val <<= 1
        if ch != "x":
            mask |= 1
            val |= ch == "1"
    return (mask, val)


def pattern_positions(isa, groups, where):
    """Pattern characters with their word bit positions."""
    if isa == "t32":
        if groups.count("|") != 1:
            fail(where, "a t32 pattern is written hw1 | hw2")
        i = groups.index("|")
        hw1 = "".join(groups[:i])
        hw2 = "".join(groups[i + 1:])
        if len(hw1) != 16 or len(hw2) != 16:
            fail(where, f"t32 halfwords must have 16 bits each (got {len(hw1)} and {len(hw2)})")
        return [(ch, 15 - k) for k, ch in enumerate(hw1)] + [(ch, 31 - k) for k, ch in enumerate(hw2)]
    if "|" in groups:
        fail(where, f"'|' only separates the halfwords of a t32 pattern")
    text = "".join(groups)
    width = ISA_WIDTH[isa]
    if len(text) != width:
        fail(where, f"{isa} pattern must have {width} bits (got {len(text)})")
    return [(ch, width - 1 - k) for k, ch in enumerate(text)]


def parse_form(desc, tokens, where):
    if len(tokens) < 4:
        fail(where, "form line needs: isa name kind pattern")
    isa, name, kind = tokens[0], tokens[1], tokens[2]
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
        fail(where, f"bad form name '{name}'")
    if kind not in KINDS:
        fail(where, f"unknown condition kind '{kind}' (one of {', '.join(KINDS)})")
    if name in desc.by_name:
        fail(where, f"form '{name}' already defined at {desc.by_name[name].where}")
    rest = tokens[3:]
    if "{" in rest:
        i = rest.index("{")
        if rest[-1] != "}" or rest.count("{") != 1 or rest.count("}") != 1:
            fail(where, "attributes are written between one '{' and a closing '}' at the end")
        groups, attrs = rest[:i], rest[i + 1:-1]
    else:
        if "}" in rest:
            fail(where, "'}' without '{'")
        groups, attrs = rest, []
    if not groups:
        fail(where, "missing pattern")
    f = Form(isa, name, kind, where)
    f.pattern = " ".join(groups)
    pos = pattern_positions(isa, groups, where)
    letters = {}
    for ch, bit in pos:
        m = 1 << bit
        if ch == "0":
            f.mask |= m
        elif ch == "1":
            f.mask |= m
            f.value |= m
        elif ch == "-":
            f.ignored |= m
        elif ch == "+":
            f.ignored |= m
            f.encoding |= m
        elif ch.isalpha():
            letters.setdefault(ch, []).append(bit)
            f.fieldbits |= m
        else:
            fail(where, f"bad pattern character '{ch}'")
    f.encoding |= f.value

    # condition kind
    if isa == "a32":
        top = [ch for ch, bit in pos if bit >= 28]
        want = {"cond": list("cccc"), "uncond": list("1111"), "al": list("1110")}.get(kind)
        if want is None:
            fail(where, "an a32 form is cond, uncond or al")
        if top != want:
            fail(where, f"a {kind} form begins with {''.join(want)}")
    elif kind != "-":
        fail(where, f"{isa} forms have no condition kind: write '-'")

    legend = {}
    if kind == "cond":
        legend["c"] = ("cond", None, False)
    excl_texts = []
    extras = []
    for a in attrs:
        if a in FLAGS:
            f.flags.add(a)
            continue
        m = re.fullmatch(r"([A-Za-z0-9_:]+)!=(\S+)", a)
        if m:
            excl_texts.append((m.group(1), m.group(2)))
            continue
        m = re.fullmatch(r"([A-Za-z])=([A-Za-z_][A-Za-z0-9_]*)(?:\(([^)]*)\))?(/s)?", a)
        if m:
            letter = m.group(1)
            if letter in legend:
                fail(where, f"letter '{letter}' given twice" if letter != "c" or kind != "cond"
                     else "the letter c is the condition field of a cond form")
            legend[letter] = (m.group(2), m.group(3), bool(m.group(4)))
            continue
        m = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)\(([^)]*)\)(/s)?", a)
        if m:
            extras.append((m.group(1), m.group(2), bool(m.group(3))))
            continue
        fail(where, f"cannot read attribute '{a}'")

    for letter, bits in letters.items():
        if letter not in legend:
            fail(where, f"letter '{letter}' of the pattern names no field")
    names = set()
    for letter, (fname, rtext, signed) in legend.items():
        if letter not in letters:
            fail(where, f"letter '{letter}' does not occur in the pattern")
        bits = letters[letter]
        if rtext is None:
            ranges = runs_of(bits)
        else:
            ranges = parse_ranges(rtext, where)
            covered = []
            for r in ranges:
                if r[0] != "z":
                    covered.extend(range(r[0], r[1] - 1, -1))
            if sorted(covered) != sorted(bits) or len(set(covered)) != len(covered):
                fail(where, f"ranges ({rtext}) of field {fname} must cover exactly the bits of letter '{letter}'")
        if fname in names:
            fail(where, f"field {fname} given twice")
        names.add(fname)
        f.fields.append(Field(fname, ranges, signed, letter, False))
    for fname, rtext, signed in extras:
        if fname in names:
            fail(where, f"field {fname} given twice")
        names.add(fname)
        f.fields.append(Field(fname, parse_ranges(rtext, where), signed, None, True))
    for fld in f.fields:
        if fld.width() > 32:
            fail(where, f"field {fld.name} is wider than 32 bits")
    # letters in pattern order of first occurrence
    order = {}
    for ch, bit in pos:
        order.setdefault(ch, len(order))
    f.fields.sort(key=lambda x: (x.extra, order.get(x.letter, 0)))

    byname = {fld.name: fld for fld in f.fields}
    if kind == "cond":
        f.exclusions.append((0xF << 28, 0xF << 28))
    for lhs, rhs in excl_texts:
        parts = lhs.split(":")
        flds = []
        for p in parts:
            if p not in byname or byname[p].extra:
                fail(where, f"exclusion names '{p}', which is no field of the pattern")
            flds.append(byname[p])
        width = sum(x.width() for x in flds)
        vm, vv = parse_value(rhs, width, where)
        mask = val = 0
        shift = width
        for fld in flds:
            for r in fld.ranges:
                if r[0] == "z":
                    shift -= r[1]
                    continue
                for b in range(r[0], r[1] - 1, -1):
                    shift -= 1
                    if vm >> shift & 1:
                        mask |= 1 << b
                        val |= (vv >> shift & 1) << b
        if not mask:
            fail(where, f"exclusion {lhs}!={rhs} excludes every word")
        f.exclusions.append((mask, val))
    if f.flags & {"noextract"} and not f.fields:
        fail(where, "noextract on a form without fields")
    if set_minus_all([f.cube()], f.exclusions) == []:
        fail(where, f"form {name} takes no word")
    return f


def parse_when(tokens, where):
    conds = []
    for t in tokens:
        m = re.fullmatch(r"([\d:,]+)(!?=)([01]+)", t)
        if not m:
            fail(where, f"cannot read condition '{t}' (write bits=value or bits!=value)")
        bits = parse_bitlist(m.group(1), where)
        if len(bits) != len(m.group(3)):
            fail(where, f"condition '{t}': value must have {len(bits)} bits")
        mask = val = 0
        for b, ch in zip(bits, m.group(3)):
            mask |= 1 << b
            val |= (ch == "1") << b
        conds.append((mask, val, m.group(2) == "!="))
    return conds


def parse_file(desc, path):
    desc.files.append(path)
    try:
        with open(path, encoding="utf-8") as fh:
            lines = fh.read().split("\n")
    except OSError as e:
        raise IsaError(f"{path}: error: {e.strerror}")
    name = os.path.basename(path)
    for n, raw in enumerate(lines, 1):
        where = f"{path}:{n}"
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        tokens = line.replace("{", " { ").replace("}", " } ").split()
        if tokens[0] == "@decoder":
            if len(tokens) != 4 or not tokens[3].startswith("undefined="):
                fail(where, "write: @decoder <isa> <function> undefined=<handler name>")
            isa = tokens[1]
            if isa not in ISA_WIDTH:
                fail(where, f"unknown instruction set '{isa}'")
            d = Decoder(isa, tokens[2], tokens[3][len("undefined="):], where)
            if any(x.isa == isa for x in desc.decoders):
                fail(where, f"second decoder for {isa}")
            desc.decoders.append(d)
        elif tokens[0] == "@split":
            if len(tokens) < 4 or tokens[-2] != "bits":
                fail(where, "write: @split <isa> [when <bits>=<value> ...] bits <bit list>")
            isa = tokens[1]
            if isa not in ISA_WIDTH:
                fail(where, f"unknown instruction set '{isa}'")
            mid = tokens[2:-2]
            if mid and mid[0] != "when":
                fail(where, "conditions of a split follow the word 'when'")
            conds = parse_when(mid[1:], where) if mid else []
            bits = parse_bitlist(tokens[-1], where, ISA_WIDTH[isa])
            if len(bits) > 12:
                fail(where, "a split takes at most 12 bits")
            desc.splits.append(Split(isa, conds, bits, where))
        elif tokens[0] in ISA_WIDTH:
            f = parse_form(desc, tokens, f"{name}:{n}")
            f.where = where
            f.line = n
            f.file = name
            desc.forms.append(f)
            desc.by_name[f.name] = f
        else:
            fail(where, f"cannot read line (starts with '{tokens[0]}')")


# ---------------------------------------------------------------- checks

def check(desc):
    for isa in ISA_WIDTH:
        forms = [f for f in desc.forms if f.isa == isa]
        for i, a in enumerate(forms):
            ca = a.cube()
            for b in forms[i + 1:]:
                both = cube_meet(ca, b.cube())
                if both is None:
                    continue
                left = set_minus_all([both], a.exclusions + b.exclusions)
                if left:
                    w = left[0][1]
                    fail(b.where, f"form {b.name} overlaps {a.name} ({a.where}), "
                                  f"e.g. on word 0x{w:08X}; add an exclusion to one of them")
    seen = {}
    for f in desc.forms:
        if "noextract" in f.flags:
            continue
        for fld in f.fields:
            g = fld.getter(f)
            if g in seen:
                fail(f.where, f"extractor {g} defined twice")
            seen[g] = f
    for d in desc.decoders:
        if d.undefined in desc.by_name:
            fail(d.where, f"undefined handler '{d.undefined}' has the name of a form")
    for d in desc.decoders:
        if not any(f.isa == d.isa for f in desc.forms):
            fail(d.where, f"decoder for {d.isa} but no {d.isa} forms")


# ---------------------------------------------------------------- decode tree

class Unalloc:
    def __init__(self):
        self.number = None


class Test:
    """Ordered tests; ends in unalloc unless the last test is implied."""

    def __init__(self, tests, tail):
        self.tests = tests     # list of (form, mask, value, [exclusion cubes])
        self.tail = tail       # Unalloc or None


class Switch:
    def __init__(self, bits, cases, default):
        self.bits = bits
        self.cases = cases     # index -> node
        self.default = default


def signature(node, memo):
    """Shape of a subtree; unallocated leaves are all alike. The memo keeps the nodes alive,
    so that their ids stay unique while it is in use."""
    k = id(node)
    if k in memo:
        return memo[k][1]
    if isinstance(node, Unalloc):
        s = ("U",)
    elif isinstance(node, Test):
        s = ("T", tuple((f.name, m, v, tuple(e)) for f, m, v, e in node.tests), node.tail is not None)
    else:
        s = ("S", tuple(node.bits), tuple(sorted((i, signature(c, memo)) for i, c in node.cases.items())),
             signature(node.default, memo) if node.default else None)
    memo[k] = (node, s)
    return s


class TreeBuilder:
    def __init__(self, desc, decoder):
        self.desc = desc
        self.decoder = decoder
        self.forms = [f for f in desc.forms if f.isa == decoder.isa]
        self.splits = [s for s in desc.splits if s.isa == decoder.isa]
        self.used_splits = set()

    def find_split(self, kmask, kval):
        for s in self.splits:
            bm = 0
            for b in s.bits:
                bm |= 1 << b
            if bm & kmask:
                continue
            ok = True
            for m, v, neg in s.conds:
                if m & ~kmask:
                    ok = False
                    break
                eq = (kval & m) == v
                if eq == neg:
                    ok = False
                    break
            if ok:
                self.used_splits.add(id(s))
                return s
        return None

    def live(self, f, region):
        part = cube_meet(f.cube(), region)
        if part is None:
            return False
        return bool(set_minus_all([part], f.exclusions))

    def pending(self, f, region):
        """Exclusions still to test inside the region, on the bits not yet known."""
        out = []
        for e in f.exclusions:
            if cube_meet(e, f.cube()) is None or cube_meet(e, region) is None:
                continue
            m = e[0] & ~region[0]
            out.append((m, e[1] & m))
        return out

    def build(self, region, cands):
        kmask, kval = region
        cands = [f for f in cands if self.live(f, region)]
        s = self.find_split(kmask, kval)
        if s is not None:
            return self.switch(region, cands, s.bits)
        if not cands:
            return Unalloc()
        if len(cands) > 1:
            common = FULL
            for f in cands:
                common &= f.mask
            common &= ~kmask
            varying = 0
            for b in range(32):
                m = 1 << b
                if common & m and len({f.value & m for f in cands}) > 1:
                    varying |= m
            if varying:
                bits = [b for b in range(31, -1, -1) if varying >> b & 1][:8]
                return self.switch(region, cands, bits)
            # bits that tell apart the largest group of forms fixing the same bits
            groups = {}
            for b in range(31, -1, -1):
                m = 1 << b
                if kmask & m:
                    continue
                fixing = frozenset(f.index for f in cands if f.mask & m)
                if len(fixing) < 2:
                    continue
                if len({f.value & m for f in cands if f.mask & m}) < 2:
                    continue
                groups.setdefault(fixing, []).append(b)
            if groups:
                best = max(groups.items(), key=lambda kv: (len(kv[0]), len(kv[1]), kv[1][0]))
                return self.switch(region, cands, best[1][:8])
        return self.tests(region, cands)

    def switch(self, region, cands, bits):
        kmask, kval = region
        n = len(bits)
        cases = {}
        memo = {}
        bysig = {}
        empty = None
        for idx in range(1 << n):
            m, v = kmask, kval
            for k, b in enumerate(bits):
                m |= 1 << b
                if idx >> (n - 1 - k) & 1:
                    v |= 1 << b
            child = self.build((m, v), cands)
            if isinstance(child, Unalloc):
                if empty is None:
                    empty = child
                continue
            sig = signature(child, memo)
            if sig in bysig:
                child = bysig[sig]
            else:
                bysig[sig] = child
            cases[idx] = child
        if not cases and empty is not None:
            return empty
        return Switch(bits, cases, empty)

    def tests(self, region, cands):
        """Ordered tests, most specific form first; the last test is left out when
        the words that reach it can belong to no other form."""
        kmask = region[0]
        cands = sorted(cands, key=lambda f: (-bin(f.mask).count("1"), f.index))
        left = [region]
        out = []
        for f in cands:
            for c in set_minus_all([cube_meet(f.cube(), region)], f.exclusions):
                left = set_minus(left, c)
            if not left:
                out.append((f, 0, 0, []))
                return Test(out, None)
            m = f.mask & ~kmask
            out.append((f, m, f.value & m, self.pending(f, region)))
        return Test(out, Unalloc())


def number_leaves(root_children, order, start, numbered=()):
    """Give each unallocated leaf a number, walking entries in the given order."""
    n = start
    seen = {id(x) for x in numbered}

    def walk(node):
        nonlocal n
        if id(node) in seen:
            return
        seen.add(id(node))
        if isinstance(node, Unalloc):
            node.number = n
            n += 1
        elif isinstance(node, Test):
            if node.tail:
                walk(node.tail)
        else:
            for i in sorted(node.cases):
                walk(node.cases[i])
            if node.default:
                walk(node.default)

    for i in order:
        walk(root_children[i])
    return n


def leaves_in_order(node, out, seen):
    if id(node) in seen:
        return
    seen.add(id(node))
    if isinstance(node, Unalloc):
        out.append(node)
    elif isinstance(node, Test):
        if node.tail:
            leaves_in_order(node.tail, out, seen)
    else:
        for i in sorted(node.cases):
            leaves_in_order(node.cases[i], out, seen)
        if node.default:
            leaves_in_order(node.default, out, seen)


def index_expr(bits, var="w"):
    runs = runs_of(bits)
    terms = []
    shift = 0
    for hi, lo in reversed(runs):
        w = hi - lo + 1
        t = f"({var} >> {lo})" if lo else var
        t = f"({t} & 0x{(1 << w) - 1:X}u)"
        if shift:
            t = f"({t} << {shift})"
        terms.append(t)
        shift += w
    return " | ".join(reversed(terms))


def cond_expr(m, v, var="w"):
    return f"({var} & 0x{m:08X}u) == 0x{v:08X}u"


class Emitter:
    def __init__(self, desc, decoder, prefix):
        self.desc = desc
        self.d = decoder
        self.prefix = prefix

    def ret(self, f):
        return f"return emu_H_{f.name};  // {f.file}:{f.line}"

    def node(self, node, ind, out, local):
        p = "  " * ind
        if isinstance(node, Unalloc):
            out.append(f"{p}return {self.prefix}_unallocated(w, names[{local[id(node)]}]);")
        elif isinstance(node, Test):
            for f, m, v, excl in node.tests:
                cs = []
                if m:
                    cs.append(cond_expr(m, v))
                for em, ev in excl:
                    cs.append(f"({'w'} & 0x{em:08X}u) != 0x{ev:08X}u")
                if cs:
                    out.append(f"{p}if ({' && '.join(cs)}) {self.ret(f)}")
                else:
                    out.append(f"{p}{self.ret(f)}")
            if node.tail:
                self.node(node.tail, ind, out, local)
        else:
            out.append(f"{p}switch ({index_expr(node.bits)}) {{")
            groups = {}
            for i in sorted(node.cases):
                groups.setdefault(id(node.cases[i]), []).append(i)
            for key, idxs in groups.items():
                child = node.cases[idxs[0]]
                labels = " ".join(f"case {i}:" for i in idxs)
                out.append(f"{p}  {labels} {{")
                self.node(child, ind + 2, out, local)
                out.append(f"{p}  }}")
            if node.default is not None:
                out.append(f"{p}  default:")
                self.node(node.default, ind + 2, out, local)
            else:
                out.append(f"{p}  default:")
                out.append(f"{p}    __builtin_unreachable();")
            out.append(f"{p}}}")


def build_decoder(desc, d):
    tb = TreeBuilder(desc, d)
    forms = tb.forms
    root = tb.find_split(0, 0)
    if root is None:
        fail(d.where, f"no @split without conditions for the root of the {d.isa} tree")
    bits = root.bits
    n = len(bits)
    children = {}
    for idx in range(1 << n):
        m = v = 0
        for k, b in enumerate(bits):
            m |= 1 << b
            if idx >> (n - 1 - k) & 1:
                v |= 1 << b
        children[idx] = tb.build((m, v), forms)
    # one leaf for all empty entries of the root
    empty = None
    for idx, c in children.items():
        if isinstance(c, Unalloc):
            if empty is None:
                empty = c
            children[idx] = empty
    for s in tb.splits:
        if id(s) not in tb.used_splits:
            fail(s.where, "this split applies to no node of the tree")
    return bits, children, empty


def gen_decoder(desc, d, path, first):
    """Writes the decoder; its unallocated leaves are numbered from first on (the root's own
    unallocated leaf is illegalInst1 in every decoder). Returns the next free number."""
    bits, children, empty = build_decoder(desc, d)
    n = len(bits)
    # entries with the top value of the first root bits first (the unconditional space of a32)
    order = list(range(1 << n))
    if d.isa == "a32":
        order = [i for i in order if i >> 3 == 0xF] + [i for i in order if i >> 3 != 0xF]
    if empty is not None:
        empty.number = 1
    after = number_leaves(children, order, first, [empty] if empty is not None else [])

    prefix = f"dec_{d.isa}"
    # group entries with the same tree shape into one function
    memo = {}
    funcs = {}
    entry_func = {}
    for i in order:
        c = children[i]
        if isinstance(c, Unalloc):
            continue
        sig = signature(c, memo)
        if sig not in funcs:
            funcs[sig] = (len(funcs), c)
        entry_func[i] = funcs[sig][0]

    em = Emitter(desc, d, prefix)
    out = []
    out.append(f"// Generated by isagen.py from {', '.join(os.path.basename(x) for x in desc.files)}. Do not edit.")
    out.append(f"// Decode tree of the {d.isa} instruction set.")
    out.append("#include <cstdint>")
    out.append("")
    out.append('#include "Target/ARM/Intrinsics.h"')
    out.append('#include "ARMv7-R/isa/Handlers.h"')
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append(f"[[gnu::noinline, gnu::cold]] emu_HandlerId {prefix}_unallocated(uint32_t w, const char* name) {{")
    out.append("  emu__tracePoint(nullptr, name);")
    out.append("  emu__tracePoint_id(nullptr, 0, w);")
    out.append(f"  return emu_H_{d.undefined};")
    out.append("}")
    out.append("")
    total_names = 0
    for sig, (k, node) in sorted(funcs.items(), key=lambda x: x[1][0]):
        leaves = []
        leaves_in_order(node, leaves, set())
        local = {id(l): j for j, l in enumerate(leaves)}
        out.append(f"emu_HandlerId {prefix}_{k}([[maybe_unused]] uint32_t w, [[maybe_unused]] const char* const* names) {{")
        body = []
        em.node(node, 1, body, local)
        out.extend(body)
        out.append("}")
        out.append("")
    # name arrays per entry
    for i in order:
        c = children[i]
        if isinstance(c, Unalloc):
            continue
        leaves = []
        leaves_in_order(c, leaves, set())
        if leaves:
            items = ", ".join(f'"illegalInst{l.number}"' for l in leaves)
            out.append(f"const char* const {prefix}_names_{i}[] = {{{items}}};")
            total_names += len(leaves)
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append(f'extern "C" emu_HandlerId {d.func}(uint32_t w) {{')
    out.append(f"  switch ({index_expr(bits)}) {{")
    for i in range(1 << n):
        c = children[i]
        if isinstance(c, Unalloc):
            continue
        k = entry_func[i]
        leaves = []
        leaves_in_order(c, leaves, set())
        arr = f"{prefix}_names_{i}" if leaves else "nullptr"
        out.append(f"    case {i}: return {prefix}_{k}(w, {arr});")
    if empty is not None:
        out.append("    default:")
        out.append(f'      return {prefix}_unallocated(w, "illegalInst{empty.number}");')
        total_names += 1
    else:
        out.append("    default:")
        out.append("      __builtin_unreachable();")
    out.append("  }")
    out.append("}")
    out.append("")
    if d.isa == "a32":
        out.append("const uint32_t primaryDecoderMask = 0xFFF00060u;")
        out.append("")
    write(path, "\n".join(out))
    return after, total_names


# ---------------------------------------------------------------- other outputs

def handler_list(desc):
    """Handler identities in enumeration order: forms by instruction set, each decoder's undefined handler."""
    out = []
    done = set()
    for isa in ("a32", "t16", "t32"):
        for f in desc.forms:
            if f.isa == isa:
                out.append(f.name)
        for d in desc.decoders:
            if d.isa == isa and d.undefined not in done:
                out.append(d.undefined)
                done.add(d.undefined)
    return out


def gen_handlers(desc, outdir):
    names = handler_list(desc)
    h = []
    h.append(f"// Generated by isagen.py from {', '.join(os.path.basename(x) for x in desc.files)}. Do not edit.")
    h.append("// Handler identities: one per encoding form, plus the undefined-instruction handlers.")
    h.append("#ifndef OXLE_ISA_HANDLERS_H")
    h.append("#define OXLE_ISA_HANDLERS_H")
    h.append("")
    h.append("#include <cstdint>")
    h.append("")
    h.append("enum emu_HandlerId : uint32_t {")
    for i, nme in enumerate(names):
        h.append(f"  emu_H_{nme} = {i},")
    h.append(f"  emu_H_count = {len(names)}")
    h.append("};")
    h.append("")
    h.append('extern "C" {')
    for d in desc.decoders:
        h.append(f"emu_HandlerId {d.func}(uint32_t insn);")
    if any(d.isa == "a32" for d in desc.decoders):
        h.append("extern const uint32_t primaryDecoderMask;")
    h.append("}")
    h.append("")
    h.append("namespace oxle::arm::isa {")
    h.append("// Form name of each handler identity (the undefined handlers by their own names).")
    h.append("extern const char* const handlerNames[emu_H_count];")
    h.append("}  // namespace oxle::arm::isa")
    h.append("")
    h.append("#endif")
    write(os.path.join(outdir, "Handlers.h"), "\n".join(h))

    c = []
    c.append(f"// Generated by isagen.py. Do not edit.")
    c.append('#include "ARMv7-R/isa/Handlers.h"')
    c.append("")
    c.append("namespace oxle::arm::isa {")
    c.append("const char* const handlerNames[emu_H_count] = {")
    for nme in names:
        c.append(f'    "{nme}",')
    c.append("};")
    c.append("}  // namespace oxle::arm::isa")
    write(os.path.join(outdir, "Handlers.cpp"), "\n".join(c))


def gen_fields(desc, outdir):
    fields = [(f, fld) for f in desc.forms if "noextract" not in f.flags for fld in f.fields]
    src = ", ".join(os.path.basename(x) for x in desc.files)

    def sig(f, fld):
        t = "int32_t" if fld.signed else "uint32_t"
        return f"{t} {fld.getter(f)}(uint32_t insn)"

    h = [f"// Generated by isagen.py from {src}. Do not edit.",
         "// Operand-field extractors, exported with C linkage (defined in Fields.cpp).",
         "// Do not include together with FieldsInline.h.",
         "#ifndef OXLE_ISA_FIELDS_H", "#define OXLE_ISA_FIELDS_H", "",
         "#ifdef OXLE_ISA_FIELDS_INLINE_H",
         '#error "Fields.h and FieldsInline.h declare the same names"',
         "#endif", "", "#include <cstdint>", "", 'extern "C" {']
    for f, fld in fields:
        h.append(sig(f, fld) + ";")
    h += ["}", "", "#endif"]
    write(os.path.join(outdir, "Fields.h"), "\n".join(h))

    i = [f"// Generated by isagen.py from {src}. Do not edit.",
         "// Operand-field extractors as static inline functions, for the interpreter.",
         "// Do not include together with Fields.h.",
         "#ifndef OXLE_ISA_FIELDS_INLINE_H", "#define OXLE_ISA_FIELDS_INLINE_H", "",
         "#ifdef OXLE_ISA_FIELDS_H",
         '#error "Fields.h and FieldsInline.h declare the same names"',
         "#endif", "", "#include <cstdint>", ""]
    for f, fld in fields:
        i.append(f"static inline {sig(f, fld)} {{ return {fld.expr()}; }}")
    i += ["", "#endif"]
    write(os.path.join(outdir, "FieldsInline.h"), "\n".join(i))

    c = [f"// Generated by isagen.py from {src}. Do not edit.",
         '#include "ARMv7-R/isa/Fields.h"', "", 'extern "C" {', ""]
    last = None
    for f, fld in fields:
        if f is not last:
            c.append(f"// {f.name}: {f.file}:{f.line}")
            last = f
        c.append(f"{sig(f, fld)} {{ return {fld.expr()}; }}")
    c += ["", "}  // extern \"C\""]
    write(os.path.join(outdir, "Fields.cpp"), "\n".join(c))
    return len(fields)


def gen_catalogue(desc, outdir):
    src = ", ".join(os.path.basename(x) for x in desc.files)
    out = [f"// Generated by isagen.py from {src}. Do not edit.",
           "// The encoding forms as data, for tests: include in one test source only.",
           "#ifndef OXLE_ISA_CATALOGUE_H", "#define OXLE_ISA_CATALOGUE_H", "",
           "#include <cstdint>", "",
           '#include "ARMv7-R/isa/Fields.h"', '#include "ARMv7-R/isa/Handlers.h"', "",
           "namespace oxle::arm::isa::catalogue {", "",
           "// A range of word bits hi:lo, or (hi = -1) lo zero bits.",
           "struct Range {", "  int hi;", "  int lo;", "};", "",
           "struct Field {", "  const char* name;", "  bool isSigned;", "  bool extra;  // reads bits outside the form's fields",
           "  int nranges;", "  Range ranges[6];", "  uint32_t (*getU)(uint32_t);", "  int32_t (*getS)(uint32_t);", "};", "",
           "struct Exclusion {", "  uint32_t mask;", "  uint32_t value;", "};", "",
           "struct Form {", "  const char* name;", "  emu_HandlerId id;", "  const char* isa;", "  const char* cond;",
           "  uint32_t mask;       // fixed bits the decoder tests",
           "  uint32_t value;      // their values",
           "  uint32_t encoding;   // fixed bits as the instruction-definition record holds them",
           "  uint32_t ignored;    // fixed bits the decoder does not test",
           "  uint32_t fieldBits;  // operand-field bits",
           "  int nexcl;", "  Exclusion excl[4];  // words matching one of these belong to another form or none",
           "  int nfields;", "  const Field* fields;", "  bool notImplemented;", "  const char* source;", "};", ""]
    for f in desc.forms:
        if not f.fields:
            continue
        items = []
        for fld in f.fields:
            rs = ", ".join("{-1, %d}" % r[1] if r[0] == "z" else "{%d, %d}" % r for r in fld.ranges)
            noext = "noextract" in f.flags
            gu = "nullptr" if fld.signed or noext else "&" + fld.getter(f)
            gs = "&" + fld.getter(f) if fld.signed and not noext else "nullptr"
            items.append(f'{{"{fld.name}", {str(fld.signed).lower()}, {str(fld.extra).lower()}, '
                         f'{len(fld.ranges)}, {{{rs}}}, {gu}, {gs}}}')
        out.append(f"inline constexpr Field kFields_{f.name}[] = {{{', '.join(items)}}};")
    out.append("")
    out.append("inline constexpr Form kForms[] = {")
    for f in desc.forms:
        if len(f.exclusions) > 4:
            fail(f.where, "at most three exclusions besides the condition")
        ex = ", ".join("{0x%08Xu, 0x%08Xu}" % e for e in f.exclusions)
        flds = f"kFields_{f.name}" if f.fields else "nullptr"
        out.append(f'    {{"{f.name}", emu_H_{f.name}, "{f.isa}", "{f.kind}", 0x{f.mask:08X}u, 0x{f.value:08X}u, '
                   f"0x{f.encoding:08X}u, 0x{f.ignored:08X}u, 0x{f.fieldbits:08X}u, {len(f.exclusions)}, {{{ex}}}, "
                   f'{len(f.fields)}, {flds}, {str("notimpl" in f.flags).lower()}, "{f.file}:{f.line}"}},')
    out.append("};")
    out.append("")
    out.append("}  // namespace oxle::arm::isa::catalogue")
    out.append("")
    out.append("#endif")
    write(os.path.join(outdir, "Catalogue.h"), "\n".join(out))


def write(path, text):
    text += "\n"
    try:
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as fh:
        fh.write(text)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True, help="output directory")
    ap.add_argument("--stats", action="store_true", help="print counts")
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    desc = Description()
    try:
        for p in args.files:
            parse_file(desc, p)
        for k, f in enumerate(desc.forms):
            f.index = k
        check(desc)
        os.makedirs(args.out, exist_ok=True)
        gen_handlers(desc, args.out)
        nfields = gen_fields(desc, args.out)
        gen_catalogue(desc, args.out)
        leaves = {}
        number = 2
        for d in desc.decoders:
            number, leaves[d.isa] = gen_decoder(desc, d, os.path.join(args.out, f"Decode{d.isa.upper()}.cpp"), number)
    except IsaError as e:
        print(e, file=sys.stderr)
        return 1
    if args.stats:
        print(f"forms: {len(desc.forms)}, extractors: {nfields}, "
              + ", ".join(f"{k} unallocated names: {v}" for k, v in leaves.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

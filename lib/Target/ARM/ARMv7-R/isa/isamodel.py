"""Instruction-set description: the model and its parser.

A description file holds encoding forms, decoders and decode-tree splits (see
the header of arm.isa for the syntax). Every error names the file and line.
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
FLAGS = ("notimpl", "noextract", "anycond")
FULL = 0xFFFFFFFF
# A token: a run of characters and texts in quotes, or a brace.
TOKEN = re.compile(r'(?:[^\s"{}]|"[^"]*")+|[{}]')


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
        e = gather_expr(self.ranges, var) or "0u"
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
        self.family = None
        self.notimpl_text = None  # the fixed message of a not-implemented form
        self.pattern = ""
        self.index = -1
        self.binding = None    # (template, [arguments]) of a form bound on its line

    def cube(self):
        return (self.mask, self.value)


class Split:
    def __init__(self, isa, conds, bits, where):
        self.isa = isa
        self.conds = conds     # list of (mask, value, negate)
        self.bits = bits       # positions, most significant index bit first
        self.where = where


class Table(Split):
    """A first-level decode table (isatable.py): its conditions tell the words it serves,
    its bits the index. Assumed conditions hold for every word the caller looks up: the
    lookup does not test them. The second bits, when given, index the second-level
    tables of the entries that one form does not fill."""

    def __init__(self, isa, conds, bits, assumed, where, second=()):
        super().__init__(isa, conds, bits, where)
        self.assumed = assumed
        self.second = list(second)


class Decoder:
    def __init__(self, isa, func, undefined, where):
        self.isa = isa
        self.func = func
        self.undefined = undefined
        self.where = where
        self.source = where


class Description:
    def __init__(self):
        self.forms = []
        self.by_name = {}
        self.splits = []
        self.tables = []
        self.decoders = []
        self.files = []

    def source(self, handler):
        """file:line of the form or @decoder line a handler identity comes from."""
        if handler in self.by_name:
            return self.by_name[handler].source
        return next(d.source for d in self.decoders if d.undefined == handler)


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


def gather_expr(ranges, var):
    """C expression that gathers bit ranges (hi, lo), highest first, into one right-aligned value;
    a range ("z", n) inserts n zero bits. Empty when no bits are read."""
    terms = []
    shift = 0
    for r in reversed(ranges):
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
    return " | ".join(reversed(terms))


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


def parse_binding(text, where):
    """'T(a, b(c), d)' -> ('T', ['a', 'b(c)', 'd']): a handler template and its arguments."""
    m = re.fullmatch(r"([A-Z][A-Z0-9_]*)\((.*)\)", text)
    if not m:
        fail(where, "write => TEMPLATE(arguments) at the end of the line: a handler template, "
                    "its arguments in parentheses")
    args, depth, cur = [], 0, ""
    for ch in m.group(2):
        depth += (ch == "(") - (ch == ")")
        if depth < 0:
            break
        if ch == "," and depth == 0:
            args.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if depth:
        fail(where, f"the parentheses of {m.group(1)}(...) do not match")
    args.append(cur.strip())
    if args == [""]:
        args = []
    if "" in args or any('"' in a for a in args):
        fail(where, f"an argument of {m.group(1)} is empty or holds a text in quotes")
    return m.group(1), args


def parse_form(desc, tokens, where, binding=None):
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
        m = re.fullmatch(r'notimpl="([^"]*)"', a)
        if m:
            text = m.group(1)
            if re.search(r"[\\]|%(?!x)", text) or text.count("%x") > 1:
                fail(where, "a message holds no backslash and no % but one %x (the instruction's address)")
            if "%x" in text and kind != "cond":
                fail(where, "only the message of a cond form may hold %x")
            f.flags.add("notimpl")
            f.notimpl_text = text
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
    if "anycond" in f.flags and kind != "cond":
        fail(where, "anycond on a form that is not of kind cond")
    if f.flags & {"noextract"} and not f.fields:
        fail(where, "noextract on a form without fields")
    if set_minus_all([f.cube()], f.exclusions) == []:
        fail(where, f"form {name} takes no word")
    if binding is not None:
        if "notimpl" in f.flags:
            fail(where, f"form {name} is not implemented: it runs no handler template")
        f.binding = parse_binding(binding, where)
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


def parse_bits_line(tokens, where, what, most):
    """'@split' or '@table' <isa> [when <conditions>] bits <bit list>: isa, conditions, bits."""
    if len(tokens) < 4 or tokens[-2] != "bits":
        fail(where, f"write: @{what} <isa> [when <bits>=<value> ...] bits <bit list>")
    isa = tokens[1]
    if isa not in ISA_WIDTH:
        fail(where, f"unknown instruction set '{isa}'")
    mid = tokens[2:-2]
    words = ("when", "assume") if what == "table" else ("when",)
    if mid and mid[0] not in words:
        fail(where, f"conditions of a {what} follow the word " + " or ".join(f"'{w}'" for w in words))
    conds = parse_when(mid[1:], where) if mid else []
    bits = parse_bitlist(tokens[-1], where, ISA_WIDTH[isa])
    if len(bits) > most:
        fail(where, f"a {what} takes at most {most} bits")
    if what == "table":
        return isa, conds, bits, bool(mid) and mid[0] == "assume"
    return isa, conds, bits


def parse_file(desc, path):
    desc.files.append(path)
    try:
        with open(path, encoding="utf-8") as fh:
            lines = fh.read().split("\n")
    except OSError as e:
        raise IsaError(f"{path}: error: {e.strerror}")
    name = os.path.basename(path)
    family = None
    for n, raw in enumerate(lines, 1):
        where = f"{path}:{n}"
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.count('"') % 2:
            fail(where, "a text in quotes does not end")
        binding = None
        arrow = re.search(r'=>(?=(?:[^"]*"[^"]*")*[^"]*$)', line)
        if arrow and line.split(None, 1)[0] in ISA_WIDTH:
            line, binding = line[:arrow.start()].strip(), line[arrow.end():].strip()
        tokens = TOKEN.findall(line)
        if tokens[0] == "@family":
            if len(tokens) != 2 or not re.fullmatch(r"[a-z][a-z-]*", tokens[1]):
                fail(where, "write: @family <name> (lower case and '-')")
            family = tokens[1]
        elif tokens[0] == "@decoder":
            if len(tokens) != 4 or not tokens[3].startswith("undefined="):
                fail(where, "write: @decoder <isa> <function> undefined=<handler name>")
            isa = tokens[1]
            if isa not in ISA_WIDTH:
                fail(where, f"unknown instruction set '{isa}'")
            d = Decoder(isa, tokens[2], tokens[3][len("undefined="):], where)
            if any(x.isa == isa for x in desc.decoders):
                fail(where, f"second decoder for {isa}")
            d.source = f"{name}:{n}"
            desc.decoders.append(d)
        elif tokens[0] == "@split":
            desc.splits.append(Split(*parse_bits_line(tokens, where, "split", 12), where))
        elif tokens[0] == "@table":
            second = []
            if len(tokens) > 2 and tokens[-2] == "then":
                second = parse_bitlist(tokens[-1], where, ISA_WIDTH.get(tokens[1], 32))
                tokens = tokens[:-2]
                if len(second) > 8:
                    fail(where, "a second level takes at most 8 bits")
            table = Table(*parse_bits_line(tokens, where, "table", 17), where, second)
            if set(second) & set(table.bits):
                fail(where, "a second level's bits are not the table's own")
            if any(t.isa == table.isa for t in desc.tables):
                fail(where, f"second table for {table.isa}")
            desc.tables.append(table)
        elif tokens[0] in ISA_WIDTH:
            f = parse_form(desc, tokens, where, binding)
            if family is None:
                fail(where, f"form {f.name} before any @family line")
            f.family = family
            f.where = where
            f.line = n
            f.file = name
            f.source = f"{name}:{n}"
            desc.forms.append(f)
            desc.by_name[f.name] = f
        else:
            fail(where, f"cannot read line (starts with '{tokens[0]}')")



def generator_main(doc, generate, *options):
    """The command line of a generator: --out DIR, each option (name, help) as --name VALUE,
    then the description files. Calls generate(desc, out, values...); reports an IsaError in
    its one line on stderr and returns 1."""
    ap = argparse.ArgumentParser(description=doc.split("\n")[0])
    ap.add_argument("--out", required=True, help="output directory")
    for name, text in options:
        ap.add_argument(f"--{name}", required=True, help=text)
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    desc = Description()
    try:
        for p in args.files:
            parse_file(desc, p)
        os.makedirs(args.out, exist_ok=True)
        generate(desc, args.out, *(getattr(args, name) for name, _ in options))
    except IsaError as e:
        print(e, file=sys.stderr)
        return 1
    return 0

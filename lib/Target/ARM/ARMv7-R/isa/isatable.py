"""First-level decode tables: one load classifies most words, the decode tree the rest.

A table (@table in the description) is indexed by a few bits of the word, for the words
on which its conditions hold. An entry names the form with the most words at that index
(the first in the description on a tie). When that form fixes bits outside the index or
has exclusions there, the entry is marked and the word is tested for membership of the
form (its fixed bits, then at most two exclusions): a word that fails goes to the tree,
which finds the other forms of the index. Entries with no form, or with more exclusions,
send every word to the tree. Forms do not overlap, so a member of the form is the tree's
classification too.

A table may name a few more bits for a second level: each entry that one form does not
fill then indexes a block of entries by those bits, built by the same rule on the longer
index; equal blocks are stored once.

An entry that is not a handler holds a code above the handler identities: each table
has one for its tree, one per second-level block and one per check, so that the
interpreter dispatches on every entry as it stands, with no test of its range.
"""

import itertools

from isaemit import cond_expr, handler_list, index_expr, write
from isamodel import cube_meet, runs_of
from isatree import TreeBuilder


def spread(bits, idx):
    """The word bits of index idx (bits[0] is the highest index bit)."""
    n = len(bits)
    v = 0
    for k, b in enumerate(bits):
        if idx >> (n - 1 - k) & 1:
            v |= 1 << b
    return v


def cond_regions(conds):
    """Every (mask, value) of the condition bits on which all conditions hold."""
    cmask = 0
    for m, _, _ in conds:
        cmask |= m
    cbits = [b for b in range(32) if cmask >> b & 1]
    out = []
    for i in range(1 << len(cbits)):
        v = spread(cbits, i)
        if all(((v & m) == val) != neg for m, val, neg in conds):
            out.append((cmask, v))
    return out


MAX_EXCLUSIONS = 2  # exclusions a check tests


def rotation(bits):
    """The left rotation that gathers bits when they run down cyclically, else None."""
    if len(bits) < 32 and all((bits[k] - 1) % 32 == bits[k + 1] for k in range(len(bits) - 1)):
        return (len(bits) - 1 - bits[0]) % 32
    return None


def multiply(bits, width):
    """(host instructions, mask, factor, shift) with ((w & mask) * factor mod 2**width) >>
    shift holding the bits in order at the bottom (with a mask after it where the
    result is not the top of the word), else None. Each run lands at its place and no
    two shifted copies of the masked word meet below the top of the result, so nothing
    carries into it. A factor of two terms the compiler makes a shift and an add; a
    third term whose copy lands clear of the others keeps the one multiply."""
    n = len(bits)
    mask = sum(1 << b for b in bits)
    rs = runs_of(bits)
    places, p = [], n
    for hi, lo in rs:
        p -= hi - lo + 1
        places.append(p)

    def clear(shifts, top):
        seen = [b + k for b in bits for k in shifts if b + k < top]
        return len(seen) == len(set(seen))

    best = None
    for shift in range(width - n, -1, -1):
        shifts = {shift + p - lo for (hi, lo), p in zip(rs, places)}
        if min(shifts) < 0 or not clear(shifts, shift + n):
            continue
        extra = [k for k in range(width - 1, -1, -1) if k not in shifts and clear(shifts | {k}, shift + n)]
        if extra:
            shifts.add(extra[0])
        factor = sum(1 << k for k in shifts)
        # the mask; the multiply (imul with an immediate, else a load of the factor too,
        # or a shift and an add); the shift; the mask after it
        cost = 1 + (1 if extra and (width == 32 or factor < 1 << 31) else 2) + 1 + (shift + n < width)
        if best is None or cost < best[0]:
            best = cost, mask, factor, shift
    if best:
        _, mask, factor, shift = best
        for w in [mask] + [1 << b for b in bits]:
            got = ((w & mask) * factor % (1 << width)) >> shift & ((1 << n) - 1)
            assert got == sum(1 << (n - 1 - k) for k, b in enumerate(bits) if w >> b & 1)
    return best


def index(bits, var="w"):
    """(bits in the order the table uses, C++ index of a word): one run as it stands,
    else the order of the runs that the fewest host instructions gather: a rotation, a
    multiply (32-bit, then 64-bit), or shifts and masks."""
    rs = runs_of(bits)
    if len(rs) == 1:
        return bits, index_expr(bits, var)
    orders = []
    for order in itertools.permutations(rs):
        orders.append([b for hi, lo in order for b in range(hi, lo - 1, -1)])
    for order in orders:
        r = rotation(order)
        if r is not None:
            return order, f"(std::rotl({var}, {r}) & 0x{(1 << len(order)) - 1:X}u)"
    found = [(m, width, order) for width in (32, 64) for order in orders if (m := multiply(order, width))]
    if found:
        (_, mask, factor, shift), width, order = min(found, key=lambda f: f[0][0])
        n = len(order)
        if width == 32:
            expr = f"((({var} & 0x{mask:08X}u) * 0x{factor:X}u) >> {shift})"
        else:
            expr = f"static_cast<uint32_t>((uint64_t{{{var} & 0x{mask:08X}u}} * 0x{factor:X}u) >> {shift})"
        if shift + n < width:
            expr = f"({expr} & 0x{(1 << n) - 1:X}u)"
        return order, expr
    return bits, index_expr(bits, var)


def build_table(desc, decoder, table, bits, second):
    """Each entry's (form, exclusions to test, checked), or None where the tree decides;
    checked when the index and the conditions leave bits of the form or an exclusion open.
    With second-level bits, an entry that is None or checked is instead ("block", k): the
    entries of blocks[k], indexed by the second-level bits, decide those words."""
    tb = TreeBuilder(desc, decoder)
    regions = cond_regions(table.conds) or [(0, 0)]
    out = [None] * (1 << len(bits))
    smask = spread(second, (1 << len(second)) - 1)
    blocks, block_of, cache = [], {}, {}

    def entry(kmask, kval, cands):
        found, excl, checked = None, [], False
        for cm, cv in regions:
            region = (kmask | cm, kval | cv)
            live = [f for f in cands if tb.live(f, region)]
            if not live:
                return None
            # The form with the most words here (the first on a tie); the others' words
            # fail its check and go to the tree.
            f = min(live, key=lambda f: bin(f.mask & ~region[0]).count("1"))
            if found not in (None, f):
                return None
            found = f
            for e in found.exclusions:
                if cube_meet(e, region) and e not in excl:
                    excl.append(e)
            checked = checked or bool(found.mask & ~region[0])
        if len(excl) > MAX_EXCLUSIONS:
            return None
        return found, excl, checked or bool(excl)

    def block(kmask, kval, cands):
        """The second-level block of an index, shared by the indexes that give it. It
        depends on the candidates and on the index bits that they test."""
        tested = 0
        for f in cands:
            tested |= f.mask
            for m, _ in f.exclusions:
                tested |= m
        key = (tuple(f.name for f in cands), kval & tested)
        if key not in cache:
            entries = []
            for i in range(1 << len(second)):
                v = spread(second, i)
                entries.append(entry(kmask | smask, kval | v,
                                     [f for f in cands if (f.value ^ v) & f.mask & smask == 0]))
            if all(e is None for e in entries):
                cache[key] = None
            else:
                sig = tuple((e[0].name, tuple(e[1]), e[2]) if e else None for e in entries)
                if sig not in block_of:
                    block_of[sig] = len(blocks)
                    blocks.append(entries)
                cache[key] = ("block", block_of[sig])
        return cache[key]

    def walk(k, idx, kmask, kval, cands):
        """Fixes the index bits one at a time, keeping the forms that may still match."""
        if k == len(bits):
            e = entry(kmask, kval, cands)
            out[idx] = block(kmask, kval, cands) if second and (e is None or e[2]) else e
            return
        m = 1 << bits[k]
        for bit in (0, 1):
            v = kval | (m if bit else 0)
            walk(k + 1, idx << 1 | bit, kmask | m, v, [f for f in cands if not f.mask & m or (f.value ^ v) & m == 0])

    walk(0, 0, 0, 0, tb.forms)
    return out, blocks


def table_test(m, v, neg):
    """C++ test of one condition: a compare when the condition is that the top bits are
    all ones (condition 1111 of A32, say)."""
    top = m == (0xFFFFFFFF << (32 - bin(m).count("1"))) & 0xFFFFFFFF
    if top and v == m:
        return f"(w {'<' if neg else '>='} 0x{m:08X}u)"
    return ("!" if neg else "") + f"({cond_expr(m, v)})"


def table_function(isa):
    return f"firstLevel{isa.upper()}"


def rows(entries):
    return ["    " + ", ".join(map(str, entries[i:i + 24])) + "," for i in range(0, len(entries), 24)] + ["};"]


def gen_tables(desc, path, head):
    """FirstLevel.h: each table and the functions that look a word up in it. Returns the
    codes above the handlers in order, each ("tree", isa), ("block", isa, k) or
    ("check", isa, k, form name), for the loop's dispatch table."""
    ids = {n: i for i, n in enumerate(handler_list(desc))}
    out = [head, "// First-level decode tables: the handler of a word from one load, or a code at or",
           "// above emu_H_count that the interpreter also dispatches on: each table's own codes",
           "// for the decode tree, its second-level blocks and its checks. A check gives the",
           "// handler when the word has the form's fixed bits and none of the excluded patterns,",
           "// else the word goes to the tree.",
           "#ifndef OXLE_ISA_FIRSTLEVEL_H", "#define OXLE_ISA_FIRSTLEVEL_H", "",
           "#include <bit>", "#include <cstdint>", "", '#include "ARMv7-R/isa/Handlers.h"', "",
           "namespace oxle::arm::isa {", "",
           "struct alignas(32) FirstLevelCheck {  // a power of two: the index is a shift",
           "  uint32_t mask, value;",
           f"  uint32_t excludedMask[{MAX_EXCLUSIONS}], excludedValue[{MAX_EXCLUSIONS}];  // (0, 1): none",
           "  uint32_t id;",
           "};", "",
           "[[gnu::always_inline]] inline bool firstLevelPasses(const FirstLevelCheck& c, uint32_t w) {",
           "  return " + " && ".join(["(w & c.mask) == c.value"] + [
               f"(w & c.excludedMask[{k}]) != c.excludedValue[{k}]" for k in range(MAX_EXCLUSIONS)]) + ";",
           "}"]
    decoders = {d.isa: d for d in desc.decoders}
    base = len(ids)
    specials = []
    for t in desc.tables:
        bits, index_of = index(t.bits)
        second, second_of = index(t.second) if t.second else ([], "")
        found, blocks = build_table(desc, decoders[t.isa], t, bits, second)
        checks = {}  # (form, exclusions) -> index of its check

        def code(e):
            """An entry as stored: the handler, or its tree or check code (a check's code is
            its index, made a code once the checks are counted)."""
            if e is None:
                return base
            if e[2]:
                excl = tuple(e[1] + [(0, 1)] * (MAX_EXCLUSIONS - len(e[1])))
                return ("check", checks.setdefault((e[0], excl), len(checks)))
            return ids[e[0].name]

        entries = [base + 1 + e[1] if e and e[0] == "block" else code(e) for e in found]
        seconds = [code(e) for b in blocks for e in b]
        first_check = base + 1 + len(blocks)
        entries = [first_check + e[1] if isinstance(e, tuple) else e for e in entries]
        seconds = [first_check + e[1] if isinstance(e, tuple) else e for e in seconds]
        tree = base
        specials.append(("tree", t.isa))
        specials += [("block", t.isa, k) for k in range(len(blocks))]
        specials += [("check", t.isa, k, f.name) for k, (f, _) in enumerate(checks)]
        base = first_check + len(checks)
        assert base <= 0x10000
        U = t.isa.upper()
        arr = f"firstLevel_{t.isa}"
        where = t.where.split('/')[-1]
        checked = sum(1 for e in entries if e >= first_check)
        if blocks:
            summary = f"{len(found)} entries, {entries.count(tree)} to the tree, {len(blocks)} second-level blocks"
        else:
            summary = f"{len(found)} entries, {entries.count(tree)} to the tree, {checked} checked"
        out += ["", f"// {where}: {summary}.",
                f"inline constexpr uint32_t firstLevelTree{U} = {tree};  // the word needs the tree"]
        if blocks:
            out.append(f"inline constexpr uint32_t firstLevelBlocks{U} = {tree + 1};  // the first block's code")
        if checks:
            out.append(f"inline constexpr uint32_t firstLevelChecks{U} = {first_check};  // the first check's code")
        out += [f"inline constexpr uint16_t {arr}[{len(found)}] = {{"] + rows(entries)
        if blocks:
            out += [f"// {len(seconds)} entries, {seconds.count(tree)} to the tree, "
                    f"{sum(1 for e in seconds if e >= first_check)} checked.",
                    f"inline constexpr uint16_t {arr}_second[{len(seconds)}] = {{"] + rows(seconds)
        if checks:
            out.append(f"inline constexpr FirstLevelCheck {arr}_checks[{len(checks)}] = {{")
            for f, excl in checks:
                ms = ", ".join(f"0x{m:08X}u" for m, _ in excl)
                vs = ", ".join(f"0x{v:08X}u" for _, v in excl)
                out.append(f"    {{0x{f.mask:08X}u, 0x{f.value:08X}u, {{{ms}}}, {{{vs}}}, {ids[f.name]}}},  // {f.name}")
            out.append("};")
        test = " && ".join(table_test(m, v, neg) for m, v, neg in t.conds)
        body = []
        if test and t.assumed:
            body = [f"  // The caller looks up only words with {test}."]
        elif test:
            body = [f"  if (!({test})) return firstLevelTree{U};"]
        out += ["// The entry of w: its handler or one of the codes above.",
                f"[[gnu::always_inline]] inline uint32_t firstLevelEntry{U}(uint32_t w) {{"] + body + [
                f"  return {arr}[{index_of}];", "}"]
        look = [f"  uint32_t e = firstLevelEntry{U}(w);"]
        if blocks:
            shift = len(second)
            out += ["// The entry of w in a second-level block.",
                    f"[[gnu::always_inline]] inline uint32_t firstLevelSecond{U}(uint32_t block, uint32_t w) {{",
                    f"  return ({arr}_second + (block << {shift}))[{second_of}];", "}"]
            look += [f"  if (e - firstLevelBlocks{U} < {len(blocks)}u) e = firstLevelSecond{U}(e - firstLevelBlocks{U}, w);"]
        look += ["  if (__builtin_expect(e < emu_H_count, 1)) return static_cast<emu_HandlerId>(e);"]
        if checks:
            look += [f"  if (e - firstLevelChecks{U} < {len(checks)}u) {{",
                     f"    const FirstLevelCheck& c = {arr}_checks[e - firstLevelChecks{U}];",
                     "    if (firstLevelPasses(c, w)) return static_cast<emu_HandlerId>(c.id);", "  }"]
        look += ["  return emu_H_count;"]
        out += ["// The handler of w, or emu_H_count where w needs the tree.",
                f"[[gnu::always_inline]] inline emu_HandlerId {table_function(t.isa)}(uint32_t w) {{"] + look + ["}"]
    out += ["", f"inline constexpr uint32_t firstLevelCodeCount = {base};  // handlers and the codes above",
            "", "}  // namespace oxle::arm::isa", "", "#endif"]
    write(path, "\n".join(out))
    return specials

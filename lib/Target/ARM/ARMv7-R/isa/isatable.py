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
"""

from isaemit import cond_expr, handler_list, index_expr, write
from isamodel import cube_meet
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


def build_table(desc, decoder, table):
    """Each entry's (form, exclusions to test, checked), or None where the tree decides;
    checked when the index and the conditions leave bits of the form or an exclusion open.
    With second-level bits, an entry that is None or checked is instead ("block", k): the
    entries of blocks[k], indexed by the second-level bits, decide those words."""
    tb = TreeBuilder(desc, decoder)
    regions = cond_regions(table.conds) or [(0, 0)]
    bits = table.bits
    out = [None] * (1 << len(bits))
    second = table.second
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
    """FirstLevel.h: each table and the function that looks a word up in it."""
    ids = {n: i for i, n in enumerate(handler_list(desc))}
    out = [head, "// First-level decode tables: the handler of a word from one load, or emu_H_count",
           "// where the word needs the decode tree. In a table with a second level, an entry",
           "// above emu_H_count names a block of that level. An entry with bit 15 set indexes",
           "// a check: the handler when the word has the form's fixed bits and none of the",
           "// excluded patterns, else the tree.",
           "#ifndef OXLE_ISA_FIRSTLEVEL_H", "#define OXLE_ISA_FIRSTLEVEL_H", "",
           "#include <cstdint>", "", '#include "ARMv7-R/isa/Handlers.h"', "",
           "namespace oxle::arm::isa {", "",
           "struct alignas(32) FirstLevelCheck {  // a power of two: the index is a shift",
           "  uint32_t mask, value;",
           f"  uint32_t excludedMask[{MAX_EXCLUSIONS}], excludedValue[{MAX_EXCLUSIONS}];  // (0, 1): none",
           "  uint32_t id;",
           "};"]
    decoders = {d.isa: d for d in desc.decoders}
    miss = len(ids)
    for t in desc.tables:
        found, blocks = build_table(desc, decoders[t.isa], t)
        checks = {}  # (form, exclusions) -> index of its check

        def code(e):
            """An entry as stored: the handler, the tree (miss) or 0x8000 | its check."""
            if e is None:
                return miss
            if e[2]:
                excl = tuple(e[1] + [(0, 1)] * (MAX_EXCLUSIONS - len(e[1])))
                return 0x8000 | checks.setdefault((e[0], excl), len(checks))
            return ids[e[0].name]

        # Above miss, a first-level entry names its second-level block.
        entries = [miss + 1 + e[1] if e and e[0] == "block" else code(e) for e in found]
        seconds = [code(e) for b in blocks for e in b]
        assert len(checks) < 0x8000 and miss < 0x8000 and miss + len(blocks) < 0xFFFF
        arr = f"firstLevel_{t.isa}"
        where = t.where.split('/')[-1]
        if blocks:
            summary = f"{len(found)} entries, {entries.count(miss)} to the tree, {len(blocks)} second-level blocks"
        else:
            summary = (f"{len(found)} entries, {entries.count(miss)} to the tree, "
                       f"{sum(1 for e in entries if e & 0x8000)} checked")
        out += ["", f"// {where}: {summary}.", f"inline constexpr uint16_t {arr}[{len(found)}] = {{"]
        out += rows(entries)
        if blocks:
            out += [f"// {len(seconds)} entries, {seconds.count(miss)} to the tree, "
                    f"{sum(1 for e in seconds if e & 0x8000)} checked.",
                    f"inline constexpr uint16_t {arr}_second[{len(seconds)}] = {{"] + rows(seconds)
        if checks:
            out.append(f"inline constexpr FirstLevelCheck {arr}_checks[{len(checks)}] = {{")
            for f, excl in checks:
                ms = ", ".join(f"0x{m:08X}u" for m, _ in excl)
                vs = ", ".join(f"0x{v:08X}u" for _, v in excl)
                out.append(f"    {{0x{f.mask:08X}u, 0x{f.value:08X}u, {{{ms}}}, {{{vs}}}, {ids[f.name]}}},  // {f.name}")
            out.append("};")
        test = " && ".join(table_test(m, v, neg) for m, v, neg in t.conds)
        body = [f"  uint32_t e = {arr}[{index_expr(t.bits)}];"]
        if test and t.assumed:
            body = [f"  // The caller looks up only words with {test}."] + body
        elif test:
            body = [f"  if (!({test})) return emu_H_count;"] + body
        hit = ["  if (__builtin_expect(e < emu_H_count, 1)) return static_cast<emu_HandlerId>(e);",
               "  if (e == emu_H_count) return emu_H_count;"]
        if blocks:
            shift = len(t.second)
            body += hit + [f"  e = {arr}_second[(e << {shift} | {index_expr(t.second)}) - ((emu_H_count + 1) << {shift})];"]
        if checks:
            member = " && ".join(["(w & c.mask) == c.value"] + [
                f"(w & c.excludedMask[{k}]) != c.excludedValue[{k}]" for k in range(MAX_EXCLUSIONS)])
            body += hit + [f"  const FirstLevelCheck& c = {arr}_checks[e & 0x7FFFu];",
                           f"  return {member} ? static_cast<emu_HandlerId>(c.id) : emu_H_count;"]
        else:
            body.append("  return static_cast<emu_HandlerId>(e);")
        out += [f"[[gnu::always_inline]] inline emu_HandlerId {table_function(t.isa)}(uint32_t w) {{"] + body + ["}"]
    out += ["", "}  // namespace oxle::arm::isa", "", "#endif"]
    write(path, "\n".join(out))

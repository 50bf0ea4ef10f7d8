"""First-level decode tables: one load classifies most words, the decode tree the rest.

A table (@table in the description) is indexed by a few bits of the word, for the words
on which its conditions hold. An entry names the form that takes every such word with
that index; when the other bits still matter (several forms, a form that fixes more
bits, an exclusion, or no form at all), the entry sends the word to the tree. The
classification is therefore the tree's own.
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


def build_table(desc, decoder, table):
    """The form names of the table's entries, None where the tree decides."""
    tb = TreeBuilder(desc, decoder)
    regions = cond_regions(table.conds) or [(0, 0)]
    bits = table.bits
    out = [None] * (1 << len(bits))

    def entry(kmask, kval, cands):
        found = None
        for cm, cv in regions:
            region = (kmask | cm, kval | cv)
            live = [f for f in cands if tb.live(f, region)]
            f = live[0] if len(live) == 1 else None
            if (f is None or f.mask & ~region[0] or any(cube_meet(e, region) for e in f.exclusions)
                    or found not in (None, f)):
                return None
            found = f
        return found.name

    def walk(k, idx, kmask, kval, cands):
        """Fixes the index bits one at a time, keeping the forms that may still match."""
        if k == len(bits):
            out[idx] = entry(kmask, kval, cands)
            return
        m = 1 << bits[k]
        for bit in (0, 1):
            v = kval | (m if bit else 0)
            walk(k + 1, idx << 1 | bit, kmask | m, v, [f for f in cands if not f.mask & m or (f.value ^ v) & m == 0])

    walk(0, 0, 0, 0, tb.forms)
    return out


def table_function(isa):
    return f"firstLevel{isa.upper()}"


def gen_tables(desc, path, head):
    """FirstLevel.h: each table and the function that looks a word up in it."""
    ids = {n: i for i, n in enumerate(handler_list(desc))}
    out = [head, "// First-level decode tables: the handler of a word from one load, or emu_H_count",
           "// where the word needs the decode tree.",
           "#ifndef OXLE_ISA_FIRSTLEVEL_H", "#define OXLE_ISA_FIRSTLEVEL_H", "",
           "#include <cstdint>", "", '#include "ARMv7-R/isa/Handlers.h"', "",
           "namespace oxle::arm::isa {"]
    decoders = {d.isa: d for d in desc.decoders}
    for t in desc.tables:
        names = build_table(desc, decoders[t.isa], t)
        miss = len(ids)
        entries = [str(ids[n]) if n else str(miss) for n in names]
        arr = f"firstLevel_{t.isa}"
        out += ["", f"// {t.where.split('/')[-1]}: {len(names)} entries, {names.count(None)} to the tree.",
                f"inline constexpr uint16_t {arr}[{len(names)}] = {{"]
        for i in range(0, len(entries), 24):
            out.append("    " + ", ".join(entries[i:i + 24]) + ",")
        out.append("};")
        test = " && ".join(("!" if neg else "") + f"({cond_expr(m, v)})" for m, v, neg in t.conds)
        look = f"static_cast<emu_HandlerId>({arr}[{index_expr(t.bits)}])"
        body = f"{test} ? {look} : emu_H_count" if test else look
        out += [f"[[gnu::always_inline]] inline emu_HandlerId {table_function(t.isa)}(uint32_t w) {{",
                f"  return {body};", "}"]
    out += ["", "}  // namespace oxle::arm::isa", "", "#endif"]
    write(path, "\n".join(out))

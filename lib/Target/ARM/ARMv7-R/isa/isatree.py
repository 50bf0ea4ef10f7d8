"""Decode tree of one instruction set, built from the forms and the @split lines."""

from isamodel import FULL, cube_meet, fail, set_minus, set_minus_all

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



def group_by_shape(children, order):
    """Root entries with the same subtree shape share one function: returns the list of
    distinct subtrees (function k is the k-th) and, per allocated entry, its function."""
    memo, funcs, entry = {}, {}, {}
    for i in order:
        c = children[i]
        if isinstance(c, Unalloc):
            continue
        sig = signature(c, memo)
        if sig not in funcs:
            funcs[sig] = (len(funcs), c)
        entry[i] = funcs[sig][0]
    return [node for k, node in sorted(funcs.values(), key=lambda x: x[0])], entry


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


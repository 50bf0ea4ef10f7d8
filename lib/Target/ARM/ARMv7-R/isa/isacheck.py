"""Checks over a whole description: forms do not overlap, names are unique."""

from isamodel import ISA_WIDTH, cube_meet, fail, set_minus_all

# Sizes of the catalogue's fixed arrays: ranges of a field, exclusions of a form.
MAX_RANGES = 6
MAX_EXCLUSIONS = 4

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
    for f in desc.forms:
        if len(f.exclusions) > MAX_EXCLUSIONS:
            fail(f.where, f"form {f.name} has {len(f.exclusions)} exclusions (its condition's among them); "
                          f"the catalogue holds {MAX_EXCLUSIONS}")
        for fld in f.fields:
            if len(fld.ranges) > MAX_RANGES:
                fail(f.where, f"field {fld.name} has {len(fld.ranges)} ranges; the catalogue holds {MAX_RANGES}")
    for d in desc.decoders:
        if d.undefined in desc.by_name:
            fail(d.where, f"undefined handler '{d.undefined}' has the name of a form")
    for d in desc.decoders:
        if not any(f.isa == d.isa for f in desc.forms):
            fail(d.where, f"decoder for {d.isa} but no {d.isa} forms")


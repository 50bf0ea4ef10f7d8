#!/usr/bin/env python3
"""Instruction-definition generator.

Reads the A32 forms of the instruction-set description (with the description's parser) and
the assembler templates of arm.asm (see its header for the syntax), and writes into
the output directory:

  AsmTables.inc   the register classes and the instruction-definition records, one
                  per A32 form in ascending byte order of form name; included by
                  ARMAssembler.cpp only

Every error names the file and line.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from isaemit import write  # noqa: E402
from isamodel import Description, IsaError, fail, parse_file  # noqa: E402

FORM_COUNT = 814          # A32 forms, one record each
MNEMONIC_ONLY_COUNT = 391  # templates that are the mnemonic alone


class RegClass:
    def __init__(self, name, prefix, first, last, aliases, split, where):
        self.name = name
        self.prefix = prefix
        self.first = first
        self.last = last
        self.aliases = aliases    # register number -> alias names, in order
        self.split = split        # None, "low" or "high"
        self.where = where

    def width(self):
        return max(self.last, 1).bit_length()

    def names(self, number):
        """The names of a register, the one printed first. In a class without a prefix (a name
        table) a register with names is written by them only, one without by its number."""
        own = f"{self.prefix}{number}"
        named = self.aliases.get(number, [])
        return named if named and not self.prefix else named + [own]


class Element:
    LITERAL, REG, IMM = range(3)

    def __init__(self, kind, text=None, cls=None, shift=32, mask=0, signed=False):
        self.kind = kind
        self.text = text
        self.cls = cls
        self.shift = shift
        self.mask = mask
        self.signed = signed


class Template:
    def __init__(self, form, elements, where):
        self.form = form
        self.elements = elements
        self.where = where


TOKEN = re.compile(r'\s*(?:"([^"]*)"|([a-z]+)\(([^)]*)\))')


def parse_class(tokens, where):
    if len(tokens) < 3:
        fail(where, "write: @class <name> [<prefix>]<first>-[<prefix>]<last> [<name>=[<prefix>]<number> ...] "
                    "[split=low|high]")
    name = tokens[1]
    m = re.fullmatch(r"([a-z]*)(\d+)-\1(\d+)", tokens[2])
    if not m:
        fail(where, f"register range '{tokens[2]}' is written like r0-r15 or 0-15")
    prefix, first, last = m.group(1), int(m.group(2)), int(m.group(3))
    if first != 0 or last < first:
        fail(where, f"register range '{tokens[2]}' must start at 0")
    aliases = {}
    split = None
    for t in tokens[3:]:
        m = re.fullmatch(r"split=(low|high)", t)
        if m:
            split = m.group(1)
            continue
        m = re.fullmatch(r"([a-z][a-z0-9]*)=" + prefix + r"(\d+)", t)
        if not m or int(m.group(2)) > last:
            fail(where, f"cannot read '{t}' (name=register of the class, or split=low|high)")
        aliases.setdefault(int(m.group(2)), []).append(m.group(1))
    return RegClass(name, prefix, first, last, aliases, split, where)


def field_bits(fld, where, what):
    if any(r[0] == "z" for r in fld.ranges):
        fail(where, f"{what} names field {fld.name}, which holds bits that are not in the word")
    return fld.bits()


def joined_bits(fields, names, where, what):
    bits = 0
    for n in names:
        b = field_bits(fields[n], where, what)
        if bits & b:
            fail(where, f"{what} names field {n} twice")
        bits |= b
    return bits


def parse_element(form, classes, kind, arg, where):
    fields = {f.name: f for f in form.fields if not f.extra}
    names = [a.strip() for a in arg.split(",")] if arg.strip() else []
    for n in names:
        if n not in fields:
            fail(where, f"{kind}({arg}) names no field of form {form.name} "
                        f"(its fields: {', '.join(fields) or 'none'})")
    what = f"{kind}({arg})"
    if kind == "imm":
        if not names:
            return Element(Element.IMM)
        bits = joined_bits(fields, names, where, what)
        shift = (bits & -bits).bit_length() - 1
        signed = len(names) == 1 and fields[names[0]].signed
        return Element(Element.IMM, shift=shift, mask=bits >> shift, signed=signed)
    if kind == "vfp":
        if len(names) != 1:
            fail(where, f"{what} names one field")
        fld = fields[names[0]]
        widths = [hi - lo + 1 for hi, lo in fld.ranges]
        if sorted(widths) != [1, 4]:
            fail(where, f"{what}: field {fld.name} is not a four-bit group and one lone bit")
        split = "high" if widths[0] == 1 else "low"
        cls = next((c for c in classes.values() if c.split == split), None)
        if cls is None:
            fail(where, f"{what}: no register class has split={split}")
    else:
        cls = classes.get(kind)
        if cls is None or cls.split:
            fail(where, f"unknown element kind '{kind}' (imm, vfp or a class: {', '.join(sorted(classes))})")
        if not names:
            fail(where, f"{what} names no field")
        for n in names:
            if len(fields[n].ranges) != 1:
                fail(where, f"{what}: field {n} is not one run of bits")
    bits = joined_bits(fields, names, where, what)
    shift = (bits & -bits).bit_length() - 1
    mask = bits >> shift
    if bin(mask).count("1") != cls.width():
        fail(where, f"{what}: field{'s' if len(names) > 1 else ''} {', '.join(names)} "
                    f"{'have' if len(names) > 1 else 'has'} {bin(mask).count('1')} bits, "
                    f"class {cls.name} numbers its registers in {cls.width()}")
    return Element(Element.REG, cls=cls, shift=shift, mask=mask)


def parse_templates(path, desc):
    forms = {f.name: f for f in desc.forms if f.isa == "a32"}
    classes = {}
    templates = {}
    try:
        with open(path, encoding="utf-8") as fh:
            lines = fh.read().split("\n")
    except OSError as e:
        raise IsaError(f"{path}: error: {e.strerror}")
    for n, raw in enumerate(lines, 1):
        where = f"{path}:{n}"
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("@class"):
            c = parse_class(line.split(), where)
            if c.name in classes:
                fail(where, f"class {c.name} already defined at {classes[c.name].where}")
            classes[c.name] = c
            continue
        name, _, rest = line.partition(" ")
        form = forms.get(name)
        if form is None:
            fail(where, f"'{name}' is no A32 form of the description")
        if name in templates:
            fail(where, f"second template of {name} (the first at {templates[name].where})")
        elements = []
        pos = 0
        rest = rest.rstrip()
        while pos < len(rest):
            m = TOKEN.match(rest, pos)
            if not m:
                fail(where, f"cannot read the element at '{rest[pos:].strip()}'")
            pos = m.end()
            if m.group(1) is not None:
                text = m.group(1)
                if not text or text != text.strip() or any(c.isspace() for c in text):
                    fail(where, f'literal "{text}" is empty or holds blanks')
                elements.append(Element(Element.LITERAL, text=text))
            else:
                elements.append(parse_element(form, classes, m.group(2), m.group(3), where))
        if not elements or elements[0].kind != Element.LITERAL:
            fail(where, f"the template of {name} begins with its mnemonic")
        used = form.value & form.mask | form.encoding
        for e in elements:
            bits = e.mask << e.shift if e.kind != Element.LITERAL and e.mask else 0
            if bits & used:
                fail(where, f"two elements of {name} cover the same bits")
            used |= bits
        templates[name] = Template(form, elements, where)
    for f in forms.values():
        if f.name not in templates:
            fail(f.where, f"form {f.name} has no template in {os.path.basename(path)}")
    if len(templates) != FORM_COUNT:
        fail(path, f"{len(templates)} templates for {FORM_COUNT} A32 forms")
    alone = sum(1 for t in templates.values() if len(t.elements) == 1)
    if alone != MNEMONIC_ONLY_COUNT:
        fail(path, f"{alone} templates are the mnemonic alone; expected {MNEMONIC_ONLY_COUNT}")
    return classes, templates


def cxx_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def gen_tables(desc, classes, templates, sources, path):
    out = [f"// Generated by asmgen.py from {', '.join(sources)}. Do not edit.",
           "// Register classes and instruction-definition records; included by ARMAssembler.cpp only.",
           ""]
    order = sorted(classes.values(), key=lambda c: c.name)
    for c in order:
        regs = []
        for i in range(c.first, c.last + 1):
            regs.append("{%d, {%s}}" % (i, ", ".join(cxx_string(x) for x in c.names(i))))
        out.append(f"const Register {c.name}Registers[] = {{")
        for k in range(0, len(regs), 8):
            out.append("    " + ", ".join(regs[k:k + 8]) + ",")
        out.append("};")
    out.append("")
    for c in order:
        lone = {"low": "LoneBit::Low", "high": "LoneBit::High", None: "LoneBit::None"}[c.split]
        out.append(f'const RegClass {c.name} = makeClass("{c.name}", {lone}, {c.name}Registers);')
    out.append("")
    out.append("const std::map<std::string, const RegClass*> RegClasses = {"
               + ", ".join(f'{{"{c.name}", &{c.name}}}' for c in order) + "};")
    out.append("")

    def element(e):
        if e.kind == Element.LITERAL:
            return f"lit({cxx_string(e.text)})"
        if e.kind == Element.REG:
            return f"reg({e.cls.name}, {e.shift}, 0x{e.mask:X})"
        if not e.mask:
            return "unencoded()"
        return f"{'simm' if e.signed else 'imm'}({e.shift}, 0x{e.mask:X})"

    out.append("// One record per A32 form, in ascending byte order of form name (the form index).")
    out.append("const InstDef Records[] = {")
    for name in sorted(templates):
        t = templates[name]
        f = t.form
        els = ", ".join(element(e) for e in t.elements)
        out.append(f'    {{"{name}", 0x{f.encoding:08X}u, {{{els}}}}},')
    out.append("};")
    out.append("static_assert(std::size(Records) == InstDefCount);")
    write(path, "\n".join(out))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True, help="output directory")
    ap.add_argument("--templates", required=True, help="the assembler templates (arm.asm)")
    ap.add_argument("--stats", action="store_true", help="print counts")
    ap.add_argument("files", nargs="+", help="instruction-set description files")
    args = ap.parse_args()
    desc = Description()
    try:
        for p in args.files:
            parse_file(desc, p)
        classes, templates = parse_templates(args.templates, desc)
        os.makedirs(args.out, exist_ok=True)
        sources = [os.path.basename(x) for x in args.files + [args.templates]]
        gen_tables(desc, classes, templates, sources, os.path.join(args.out, "AsmTables.inc"))
    except IsaError as e:
        print(e, file=sys.stderr)
        return 1
    if args.stats:
        els = [e for t in templates.values() for e in t.elements]
        kinds = [sum(1 for e in els if e.kind == k) for k in range(3)]
        print(f"records: {len(templates)}, elements: {len(els)} (literals {kinds[0]}, registers {kinds[1]}, "
              f"immediates {kinds[2]}, of them unencoded {sum(1 for e in els if e.kind == Element.IMM and not e.mask)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())

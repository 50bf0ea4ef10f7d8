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
  AsmLookup.h/.cpp the disassembler's A32 lookup: a word to its form's index

Every error names the description file and line.
"""

import argparse
import os
import sys

from isacheck import check
from isaemit import gen_catalogue, gen_decoder, gen_fields, gen_handlers
from isalookup import gen_lookup
from isamodel import Description, IsaError, parse_file


def generate(files, outdir):
    """Reads the description files and writes the outputs; raises IsaError. Returns counts."""
    desc = Description()
    for p in files:
        parse_file(desc, p)
    for k, f in enumerate(desc.forms):
        f.index = k
    check(desc)
    os.makedirs(outdir, exist_ok=True)
    gen_handlers(desc, outdir)
    nfields = gen_fields(desc, outdir)
    gen_catalogue(desc, outdir)
    gen_lookup(desc, outdir)
    leaves = {}
    number = 2
    for d in desc.decoders:
        number, leaves[d.isa] = gen_decoder(desc, d, os.path.join(outdir, f"Decode{d.isa.upper()}.cpp"), number)
    return (f"forms: {len(desc.forms)}, extractors: {nfields}, "
            + ", ".join(f"{k} unallocated names: {v}" for k, v in leaves.items()))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True, help="output directory")
    ap.add_argument("--stats", action="store_true", help="print counts")
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    try:
        stats = generate(args.files, args.out)
    except IsaError as e:
        print(e, file=sys.stderr)
        return 1
    if args.stats:
        print(stats)
    return 0

if __name__ == "__main__":
    sys.exit(main())

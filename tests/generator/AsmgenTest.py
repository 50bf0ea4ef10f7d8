#!/usr/bin/env python3
"""The record generator's refusals: a template that does not fit its form of the A32
description stops it with one line naming the file and line of the fault.

Run: AsmgenTest.py <directory of asmgen.py>
"""

import os
import subprocess
import sys
import tempfile
import unittest

ISA_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "../../lib/Target/ARM/ARMv7-R/isa")
sys.path.insert(0, ISA_DIR)
sys.dont_write_bytecode = True
import asmgen  # noqa: E402
import isamodel  # noqa: E402

ISA = os.path.join(ISA_DIR, "arm.isa")
with open(os.path.join(ISA_DIR, "arm.asm"), encoding="utf-8") as fh:
    TEMPLATES = fh.read().split("\n")
DESC = isamodel.Description()
isamodel.parse_file(DESC, ISA)
TMP = tempfile.TemporaryDirectory()


def line_of(prefix):
    """Line number (from 1) of the template line of a form."""
    return next(n for n, l in enumerate(TEMPLATES, 1) if l.startswith(prefix + " "))


def edited(form, text):
    """The templates with the line of form replaced by text (removed when text is None)."""
    n = line_of(form)
    lines = TEMPLATES[:n - 1] + ([] if text is None else [text]) + TEMPLATES[n:]
    path = tempfile.mkdtemp(dir=TMP.name) + "/arm.asm"
    with open(path, "w", encoding="utf-8") as fh:
        fh.write("\n".join(lines))
    return path


class Refusals(unittest.TestCase):
    def test_templates_that_do_not_fit_their_form(self):
        cases = [
            ("Pkhbt", 'Pkhbt "pkhbt" gpr(Rx)', "gpr(Rx) names no field of form Pkhbt"),
            ("Sel", 'Sel "sel" gpr(Rd) "," imm(Rd)', "two elements of Sel cover the same bits"),
            ("Svc", 'Svc "svc" gpr(imm24)', "field imm24 has 24 bits, class gpr numbers its registers in 4"),
            ("Clz", 'Clz "clz" vfp(Rd)', "field Rd is not a four-bit group and one lone bit"),
            ("Ssat16", 'Ssat16 "ssat16" imm(imm5_ssat)', "names field imm5_ssat, which holds bits that are not"),
            ("Rev", "Rev gpr(Rd)", "the template of Rev begins with its mnemonic"),
            ("Rev16", 'Rev16 "rev 16"', 'literal "rev 16" is empty or holds blanks'),
            ("Wfi", 'Wfx "wfx"', "'Wfx' is no A32 form of the description"),
            ("Yield", 'Nop "nop"', "second template of Nop"),
            ("srs_a1", 'srs_a1 "srs" amode(P) imm(W) "," imm(mode)',
             "field P has 1 bits, class amode numbers its registers in 2"),
            ("srs_a1", 'srs_a1 "srs" amode(P,U,W) "," imm(mode)', "fields P, U, W have 3 bits"),
            ("Mrs", 'Mrs "mrs" gpr(Rd) "," psr()', "psr() names no field"),
            ("Mrs", 'Mrs "mrs" gpr(Rd) "," sysreg(R)', "unknown element kind 'sysreg'"),
            ("vldr_a1", 'vldr_a1 "vldr.64" gpr(Vd)', "gpr(Vd): field Vd is not one run of bits"),
            ("@class fpsys", "@class fpsys 0-15 fpscr=16", "cannot read 'fpscr=16'"),
            ("@class psr", "@class psr 0-1 Apsr=0", "cannot read 'Apsr=0'"),
            ("@class amode", "@class amode r0-3", "register range 'r0-3' is written like r0-r15 or 0-15"),
        ]
        for form, text, message in cases:
            with self.subTest(form):
                path = edited(form, text)
                with self.assertRaises(isamodel.IsaError) as e:
                    asmgen.parse_templates(path, DESC)
                where = f"{path}:{line_of(form)}: error: "
                self.assertTrue(str(e.exception).startswith(where), str(e.exception))
                self.assertIn(message, str(e.exception))

    def test_a_form_without_template_is_named_where_the_description_defines_it(self):
        with self.assertRaises(isamodel.IsaError) as e:
            asmgen.parse_templates(edited("Wfe", None), DESC)
        wfe = DESC.by_name["Wfe"]
        self.assertEqual(str(e.exception), f"{wfe.where}: error: form Wfe has no template in arm.asm")

    def test_command_line_reports_one_line_and_fails(self):
        path = edited("Pkhbt", 'Pkhbt "pkhbt" gpr(Rx)')
        p = subprocess.run([sys.executable, os.path.join(ISA_DIR, "asmgen.py"), "--out", path + ".out",
                            "--templates", path, ISA], capture_output=True, text=True)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stdout, "")
        self.assertEqual(p.stderr.count("\n"), 1)
        self.assertTrue(p.stderr.startswith(f"{path}:{line_of('Pkhbt')}: error: "), p.stderr)


if __name__ == "__main__":
    unittest.main()

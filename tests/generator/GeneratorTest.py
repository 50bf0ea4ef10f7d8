#!/usr/bin/env python3
"""The generator's refusals: each faulty description stops it with one line naming the
file and line of the fault, and a non-zero status.

Run: GeneratorTest.py <directory of isagen.py>
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

ISA_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "../../lib/Target/ARM/ARMv7-R/isa")
sys.path.insert(0, ISA_DIR)
sys.dont_write_bytecode = True
import bindgen  # noqa: E402
import isagen  # noqa: E402
import isamodel  # noqa: E402

HEAD = """@decoder a32 dec_a32 undefined=undefined_a32
@split a32 bits 27:25
@family data-processing
"""
ADD = "a32 add cond cccc 0000 100s nnnn dddd 0000 0000 mmmm { s=S n=Rn d=Rd m=Rm }\n"


TMP = tempfile.TemporaryDirectory()


def write(text):
    path = tempfile.mkdtemp(dir=TMP.name) + "/t.isa"
    with open(path, "w") as fh:
        fh.write(text)
    return path


def run(text):
    """Runs the generator on a description; returns (error text or None, path)."""
    path = write(text)
    try:
        isagen.generate([path], os.path.join(os.path.dirname(path), "out"))
    except isamodel.IsaError as e:
        return str(e), path
    return None, path


class Refusals(unittest.TestCase):
    def assertRefused(self, text, line, message):
        err, path = run(text)
        self.assertIsNotNone(err, "accepted")
        self.assertTrue(err.startswith(f"{path}:{line}: error: "), err)
        self.assertIn(message, err)
        return err

    def test_command_line_reports_one_line_and_fails(self):
        path = write(HEAD + ADD.replace(" m=Rm", ""))
        p = subprocess.run([sys.executable, os.path.join(ISA_DIR, "isagen.py"), "--out", path + ".out", path],
                           capture_output=True, text=True)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stdout, "")
        self.assertEqual(p.stderr, f"{path}:4: error: letter 'm' of the pattern names no field\n")

    def test_overlap_names_both_forms_and_a_word_of_both(self):
        mov = "a32 movpc cond cccc 0000 100s nnnn 1111 0000 0000 mmmm { s=S n=Rn m=Rm }\n"
        err = self.assertRefused(HEAD + ADD + mov, 5, "form movpc overlaps add (")
        word = int(re.search(r"on word 0x([0-9A-F]{8})", err).group(1), 16)
        desc = isamodel.Description()
        isamodel.parse_file(desc, write(HEAD + ADD + mov))
        for f in desc.forms:
            self.assertEqual(word & f.mask, f.value, f.name)
            self.assertTrue(all(word & m != v for m, v in f.exclusions), f.name)
        # the exclusion that settles it
        self.assertIsNone(run(HEAD + ADD.replace("m=Rm }", "m=Rm Rd!=1111 }") + mov)[0])

    def test_fields_and_attributes(self):
        cases = [
            # (form line, message)
            (ADD.replace("Rm }", "Rm Rx!=1111 }"), "exclusion names 'Rx', which is no field of the pattern"),
            (ADD.replace(" m=Rm", ""), "letter 'm' of the pattern names no field"),
            (ADD.replace("m=Rm", "m=Rm q=Rq"), "letter 'q' does not occur in the pattern"),
            (ADD.replace("m=Rm", "m=Rn"), "field Rn given twice"),
            (ADD.replace("{ ", "{ bogus+ "), "cannot read attribute 'bogus+'"),
            (ADD.replace("Rm }", 'Rm notimpl="50% off" }'), "no % but one %x"),
            (ADD.replace("Rm }", 'Rm notimpl="open }'), "a text in quotes does not end"),
            (ADD.replace("cond cccc", "al 1110").replace("Rm }", 'Rm notimpl="at %x" }'), "only the message of a cond"),
        ]
        for form, message in cases:
            with self.subTest(message):
                self.assertRefused(HEAD + form, 4, message)
        self.assertRefused(HEAD.replace("@family data-processing", "") + ADD, 4, "form add before any @family line")
        self.assertRefused(HEAD.replace("data-processing", "Data") + ADD, 3, "write: @family <name>")

    def test_bad_ranges(self):
        cases = [
            (HEAD + ADD.replace("n=Rn", "n=Rn(20:16)"), 4, "ranges (20:16) of field Rn must cover exactly"),
            (HEAD + ADD.replace("n=Rn", "n=Rn(16:19)"), 4, "bad field range '16:19'"),
            (HEAD + ADD.replace("m=Rm", "m=Rm Extra(32:30)"), 4, "bad field range '32:30'"),
            (HEAD + ADD.replace("Rm }", "Rm Rd!=11111 }"), 4, "value '11111' must be 4 binary digits"),
            (HEAD.replace("27:25", "32:25"), 2, "bad bit range '32:25'"),
            (HEAD.replace("27:25", "27:25,26"), 2, "bit given twice"),
            ("@decoder t16 dec_t16 undefined=undefined_t16\n@split t16 bits 16:12\n", 2, "bad bit range '16:12'"),
            ("@decoder t16 dec_t16 undefined=undefined_t16\n@split t16 assume 15=1 bits 14:12\n", 2,
             "conditions of a split follow the word 'when'"),
            ("@decoder t16 dec_t16 undefined=undefined_t16\n@table t16 if 15=1 bits 14:12\n", 2,
             "conditions of a table follow the word 'when' or 'assume'"),
            ("@decoder t16 dec_t16 undefined=undefined_t16\n@table t16 bits 15:12 then 11:3\n", 2,
             "a second level takes at most 8 bits"),
            ("@decoder t16 dec_t16 undefined=undefined_t16\n@table t16 bits 15:12 then 12:10\n", 2,
             "a second level's bits are not the table's own"),
        ]
        for text, line, message in cases:
            with self.subTest(message):
                self.assertRefused(text, line, message)

    def test_tables_of_the_catalogue(self):
        scattered = "a32 scattered cond cccc 0000 a0a0 a0a0 a0a0 a000 0000 0000 { a=A }\n"
        self.assertRefused(HEAD + scattered, 4, "field A has 7 ranges; the catalogue holds 6")
        excluded = ADD.replace("Rm }", "Rm Rd!=0000 Rd!=0001 Rd!=0010 Rd!=0011 }")
        self.assertRefused(HEAD + excluded, 4, "form add has 5 exclusions")


class Bindings(unittest.TestCase):
    """A form bound on its line (=> TEMPLATE(arguments)) to a macro of the handler headers."""

    def setUp(self):
        self.handlers = tempfile.mkdtemp(dir=TMP.name)
        with open(os.path.join(self.handlers, "Dp.h"), "w") as fh:
            fh.write("// templates\n#define OXLE_DP(form, op, S) body\n#define OXLE_ANY(form, ...) body\n")

    def bind(self, text):
        """Parses and binds; returns (error text or None, path, Bindings.inc lines)."""
        path = write(text)
        out = os.path.join(os.path.dirname(path), "out")
        try:
            desc = isamodel.Description()
            isamodel.parse_file(desc, path)
            bindgen.generate(desc, out, self.handlers)
        except isamodel.IsaError as e:
            return str(e), path, []
        with open(os.path.join(out, "Bindings.inc")) as fh:
            return None, path, fh.read().split("\n")

    def test_the_template_is_called_with_the_form_first(self):
        err, path, lines = self.bind(HEAD + ADD.rstrip() + "  => OXLE_DP(Add, f(1, 2))\n"
                                     + ADD.replace("add ", "sub ").replace("Rm }", 'Rm notimpl="a => b" }'))
        self.assertIsNone(err)
        self.assertIn(f"OXLE_DP(add, Add, f(1, 2))  // t.isa:4, {os.path.basename(self.handlers)}/Dp.h:2", lines)
        self.assertFalse(any("sub" in x for x in lines))

    def test_refusals(self):
        cases = [
            ("=> OXLE_DP Add, false", "write => TEMPLATE(arguments)"),
            ("=> OXLE_DP(Add, false) { s=S }", "write => TEMPLATE(arguments)"),
            ("=>", "write => TEMPLATE(arguments)"),
            ("=> OXLE_DP(Add, f(false)", "the parentheses of OXLE_DP(...) do not match"),
            ("=> OXLE_DP(Add,, false)", "an argument of OXLE_DP is empty"),
            ("=> OXLE_NONE(Add, false)", "handler template OXLE_NONE is defined in no header of"),
            ("=> OXLE_DP(Add)", "takes the form's name and 2 more arguments; 1 given"),
            ("=> OXLE_DP(Add, false, Lsl)", "takes the form's name and 2 more arguments; 3 given"),
        ]
        for binding, message in cases:
            with self.subTest(binding):
                err, path, _ = self.bind(HEAD + ADD.rstrip() + "  " + binding + "\n")
                self.assertIsNotNone(err, "accepted")
                self.assertTrue(err.startswith(f"{path}:4: error: "), err)
                self.assertIn(message, err)
        self.assertIsNone(self.bind(HEAD + ADD.rstrip() + "  => OXLE_ANY()\n")[0])
        # a form bound nowhere by its name, as by a token-pasting macro
        err, path, _ = self.bind(HEAD + ADD)
        self.assertTrue(err.startswith(f"{path}:4: error: form add is named in no header of "), err)
        with open(os.path.join(self.handlers, "Dp.h"), "a") as fh:
            fh.write("OXLE_DP(add, Add, false)\n")
        self.assertIsNone(self.bind(HEAD + ADD)[0])
        err, path, _ = self.bind(HEAD + ADD.replace("Rm }", "Rm notimpl }").rstrip() + "  => OXLE_DP(Add, false)\n")
        self.assertEqual(err, f"{path}:4: error: form add is not implemented: it runs no handler template")


if __name__ == "__main__":
    unittest.main()

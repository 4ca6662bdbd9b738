#!/usr/bin/env python3
"""veranto-lv2-turtle-fix on Turtle text as the framework writes it, and on text that drifted:
CR LF line ends, tabs and spaces moved, keys misspelled. Whatever it cannot put right must fail
the build (status 1, one line on stderr), never pass unchanged."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
SERDI = None
HOMEPAGE = "https://velmorand.com"

# A cut of JUCE 7's dsp.ttl: a choice with its scale points at normalised values, a continuous
# parameter, the maintainer with empty IRIs.
JUCE7 = """@prefix doap:  <http://usefulinc.com/ns/doap#> .
@prefix foaf:  <http://xmlns.com/foaf/0.1/> .
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix plug:  <https://velmorand.com/plugins/oru-veranto:> .
@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .

plug:INPUT_SOURCE
\ta lv2:Parameter ;
\trdfs:label "Input Source" ;
\tlv2:default 0 ;
\tlv2:minimum 0 ;
\tlv2:maximum 2\t ;
\tlv2:portProperty lv2:enumeration ;
\tlv2:scalePoint [
\t\trdfs:label "MIC" ;
\t\trdf:value 0 ;
\t], [
\t\trdfs:label "LINE 1" ;
\t\trdf:value 0.5 ;
\t], [
\t\trdfs:label "LINE 2" ;
\t\trdf:value 1 ;
\t] .

plug:CUERPO
\ta lv2:Parameter ;
\trdfs:label "Cuerpo" ;
\tlv2:default 0 ;
\tlv2:minimum -12 ;
\tlv2:maximum 12 .

<https://velmorand.com/plugins/oru-veranto>
\ta lv2:Plugin ;
\tdoap:name "ORU Veranto" ;
\tdoap:maintainer [
\t\ta foaf:Person ;
\t\tfoaf:name "Velmorand" ;
\t\tfoaf:homepage <> ;
\t\tfoaf:mbox <> ;
\t] ;
\tlv2:minorVersion 0 .
"""

# What the fix must make of it (with LF line ends).
FIXED = (JUCE7.replace("rdf:value 0.5 ;", "rdf:value 1 ;", 1)
         .replace("\"LINE 2\" ;\n\t\trdf:value 1 ;", "\"LINE 2\" ;\n\t\trdf:value 2 ;")
         .replace("foaf:homepage <> ;\n\t\tfoaf:mbox <> ;\n", f"foaf:homepage <{HOMEPAGE}> ;\n"))


def crlf(text):
    return text.replace("\n", "\r\n")


class TurtleFix(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.path = os.path.join(self.dir, "dsp.ttl")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_tool(self, text, *options):
        with open(self.path, "wb") as f:
            f.write(text.encode())
        args = [TOOL, self.path] + list(options or ("--homepage", HOMEPAGE, "--choice-values"))
        result = subprocess.run(args, capture_output=True, text=True, timeout=60)
        with open(self.path, "rb") as f:
            return result, f.read().decode()

    def test_framework_output_and_drifted_layouts_are_fixed(self):
        cases = {
            "as written": (JUCE7, FIXED),
            "CR LF line ends": (crlf(JUCE7), crlf(FIXED)),
            "tab after lv2:minimum": (JUCE7.replace("lv2:minimum 0 ;", "lv2:minimum\t0 ;"),
                                      FIXED.replace("lv2:minimum 0 ;", "lv2:minimum\t0 ;")),
            "spaces for tabs, statement end glued": (JUCE7.replace("\t", "    ").replace("\t] .", "\t]."),
                                                     FIXED.replace("\t", "    ").replace("\t] .", "\t].")),
            "already fixed": (FIXED, FIXED),
        }
        for name, (given, expected) in cases.items():
            with self.subTest(name):
                result, written = self.run_tool(given)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(written, expected)
                # What the fix writes must still be Turtle: serd reads it whole, with every subject.
                serd = subprocess.run([SERDI, "-i", "turtle", "-o", "ntriples", self.path, "file:///x"],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(serd.returncode, 0, serd.stderr)
                for subject in ("oru-veranto:INPUT_SOURCE>", "oru-veranto:CUERPO>", "oru-veranto>"):
                    self.assertIn(subject, serd.stdout)

    def test_what_it_cannot_fix_fails_the_build(self):
        cases = {
            "lv2:minimum misspelled": (JUCE7.replace("lv2:minimum 0", "lv2:minimun 0"), "lv2:minimum"),
            "rdf:value misspelled": (JUCE7.replace("rdf:value 0.5", "rdf:valeu 0.5"), "scale point 1 has 0 rdf:value"),
            "range not the choice indices": (JUCE7.replace("lv2:maximum 2", "lv2:maximum 1"), "range 0 .. 1"),
            "homepage key misspelled": (JUCE7.replace("foaf:homepage <>", "foaf:homepag <>"), "no foaf:homepage"),
            "another homepage": (JUCE7.replace("foaf:homepage <>", "foaf:homepage <https://example.org>"),
                                 "https://example.org"),
            "file cut short inside an IRI": (JUCE7.split("foaf:mbox")[0] + "foaf:mbox <", "not closed"),
            "mailbox key misspelled": (JUCE7.replace("foaf:mbox <>", "foaf:mbx <>"), "empty IRI"),
        }
        for name, (given, fragment) in cases.items():
            with self.subTest(name):
                result, _ = self.run_tool(given)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("veranto-lv2-turtle-fix: error: "), lines[0])
                self.assertIn(fragment, lines[0])

    def test_normalised_values_left_in_place_fail(self):
        # Without --choice-values (as for JUCE 8, which writes plain values) JUCE 7's output must fail.
        result, written = self.run_tool(JUCE7, "--homepage", HOMEPAGE)
        self.assertEqual(result.returncode, 1)
        self.assertIn("plug:INPUT_SOURCE: scale point 1 has the value 0.5", result.stderr)

    def test_homepage_is_required(self):
        result, written = self.run_tool(JUCE7, "--choice-values")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(written, JUCE7)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    args, rest = parser.parse_known_args()
    TOOL = args.tool
    # serd's reader is the check that the fixed files are still Turtle: without it that check
    # would silently go (scripts/install-deps.sh test installs the serdi package).
    SERDI = shutil.which("serdi")
    if SERDI is None:
        sys.exit("turtle_fix_tests.py: serdi is missing (Debian package serdi; scripts/install-deps.sh test)")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)

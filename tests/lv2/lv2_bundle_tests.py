#!/usr/bin/env python3
"""The built LV2 bundle read as LV2 hosts read it: with lilv (lv2info) and serd (serdi).

Debian 12's lv2info lists ports, presets and the author, but not the plug-in's parameters (they
are lv2:Parameter resources, not ports); their scale points are read from the Turtle files as
RDF triples with serdi.
"""
import argparse
import os
import re
import subprocess
import sys
import unittest

BUNDLE = None
URI = None

LV2 = "http://lv2plug.in/ns/lv2core#"
RDF_VALUE = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#value>"
RDFS_LABEL = "<http://www.w3.org/2000/01/rdf-schema#label>"
FOAF = "http://xmlns.com/foaf/0.1/"
DOAP_MAINTAINER = "<http://usefulinc.com/ns/doap#maintainer>"

# Every discrete parameter with its choices in order: the value a host sets for a label is the
# plain value the plug-in reads, the choice's index.
CHOICES = {
    "BYPASS": ["Off", "On"],
    "INPUT_SOURCE": ["MIC", "LINE 1", "LINE 2"],
    "HPF_STATE": ["125 Hz (6 dB/oct)", "80 Hz (18 dB/oct)", "50 Hz (18 dB/oct)"],
    "LPF_STATE": ["8 kHz (12 dB/oct)", "12 kHz (18 dB/oct)", "16 kHz (18 dB/oct)"],
    "COMP_ROUTING": ["Pre", "Post"],
}

PG = "http://lv2plug.in/ns/ext/port-groups#"
RDF_TYPE = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>"

# The port groups hosts show the parameters in (the group's name, its parameters); BYPASS is in none.
GROUPS = [
    ("Gain", ["IN_GAIN", "OUT_GAIN"]),
    ("Source and Filters", ["INPUT_SOURCE", "HPF_STATE", "LPF_STATE"]),
    ("Tone", ["CUERPO", "MADERA", "FOCO", "BRILLO"]),
    ("Compressor", ["COMPRESOR", "COMP_ROUTING"]),
]

TRIPLE = re.compile(r'^(\S+) (\S+) (.+) \.$')


def triples(ttl):
    base = "file://" + os.path.abspath(ttl)
    out = subprocess.run(["serdi", "-i", "turtle", "-o", "ntriples", ttl, base], capture_output=True,
                         text=True, check=True).stdout
    return [TRIPLE.match(line).groups() for line in out.splitlines() if line.strip()]


def literal(term):
    """The lexical form of an N-Triples literal."""
    return bytes(re.match(r'^"(.*)"', term).group(1), "utf-8").decode("unicode_escape")


class Lv2Bundle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dsp = triples(os.path.join(BUNDLE, "dsp.ttl"))
        env = dict(os.environ, LV2_PATH=os.path.dirname(os.path.abspath(BUNDLE)))
        cls.info = subprocess.run(["lv2info", URI], capture_output=True, text=True, env=env, check=True).stdout

    def objects(self, subject, predicate):
        return [o for s, p, o in self.dsp if s == subject and p == predicate]

    def test_choice_scale_points_are_the_plain_choice_indices(self):
        for pid, labels in CHOICES.items():
            with self.subTest(pid):
                subject = f"<{URI}:{pid}>"
                self.assertEqual([float(literal(v)) for v in self.objects(subject, f"<{LV2}minimum>")], [0.0])
                self.assertEqual([float(literal(v)) for v in self.objects(subject, f"<{LV2}maximum>")],
                                 [float(len(labels) - 1)])
                points = sorted((float(literal(self.objects(node, RDF_VALUE)[0])), literal(self.objects(node, RDFS_LABEL)[0]))
                                for node in self.objects(subject, f"<{LV2}scalePoint>"))
                self.assertEqual(points, [(float(k), label) for k, label in enumerate(labels)])

    def test_continuous_parameters_have_no_scale_points(self):
        for pid in ("IN_GAIN", "OUT_GAIN", "CUERPO", "MADERA", "FOCO", "BRILLO", "COMPRESOR"):
            with self.subTest(pid):
                self.assertEqual(self.objects(f"<{URI}:{pid}>", f"<{LV2}scalePoint>"), [])

    def test_parameters_in_their_port_groups(self):
        groups = [s for s, p, o in self.dsp if p == RDF_TYPE and o == f"<{PG}Group>"]
        names = {literal(self.objects(g, f"<{LV2}name>")[0]): g for g in groups}
        self.assertEqual(sorted(names), sorted(name for name, _ in GROUPS))
        for name, members in GROUPS:
            with self.subTest(name):
                self.assertEqual(len(self.objects(names[name], f"<{LV2}symbol>")), 1)
                self.assertEqual(self.objects(names[name], f"<{PG}subGroupOf>"), [], "groups sit at the top")
                for pid in members:
                    self.assertEqual(self.objects(f"<{URI}:{pid}>", f"<{PG}group>"), [names[name]], pid)
        self.assertEqual(self.objects(f"<{URI}:BYPASS>", f"<{PG}group>"), [])

    def test_maintainer_has_the_makers_homepage_and_no_empty_mailbox(self):
        maintainers = self.objects(f"<{URI}>", DOAP_MAINTAINER)
        self.assertEqual(len(maintainers), 1)
        self.assertEqual(self.objects(maintainers[0], f"<{FOAF}homepage>"), ["<https://velmorand.com>"])
        self.assertEqual(self.objects(maintainers[0], f"<{FOAF}mbox>"), [])
        self.assertIn("Author Homepage:   https://velmorand.com", self.info)

    def test_lilv_sees_the_named_preset_the_latency_and_the_enabled_port(self):
        self.assertRegex(self.info, r"Presets:\s*\n\s*Default\n")
        self.assertIn("Has latency:       yes", self.info)
        self.assertIn("Designation: http://lv2plug.in/ns/lv2core#enabled", self.info)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--uri", required=True)
    args, rest = parser.parse_known_args()
    BUNDLE, URI = args.bundle, args.uri
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)

#!/usr/bin/env python3
"""The layout checker on small trees: a clean tree passes, and each kind of fault is reported."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LAYERS = """
layer low    low/ include/torvek/shared
layer mid    mid/named
layer high   high/
layer top    high/entry
front-end app/
front-end page/ app/
"""

# A tree that keeps every rule: each case below adds or replaces files of it.
CLEAN = {
    "include/torvek/low.hpp": "",
    "include/torvek/high.hpp": '#include "torvek/low.hpp"\n',
    "include/torvek/shared.hpp": '#include "torvek/low.hpp"\n',
    "low/low.cc": '#include "torvek/low.hpp"\n#include "torvek/shared.hpp"\n#include "low/part.hpp"\n',
    "low/part.hpp": "",
    "high/high.cc": '#include "torvek/high.hpp"\n#include "low/part.hpp"\n#include "high/piece.hpp"\n',
    "high/piece.hpp": '#include "torvek/low.hpp"\n',
    "high/entry.cc": '#include "high/piece.hpp"\n',
    "high/shared.cc": "",
    "mid/named.cc": '#include "low/part.hpp"\n',
    "high/tests/high_test.cc": '#include "app/tool.hpp"\n',  # tests may use any layer
    "high/CMakeLists.txt": "add_executable(high_tests tests/high_test.cc)\n",
    "testing/helper.hpp": "",
    "app/main.cc": '#include "tool.hpp"\n#include "torvek/high.hpp"\n',
    "app/tool.hpp": "",
    "page/page.cc": '#include "tool.hpp"\n',
}

FAULTS = [
    ("a lower layer including a higher one's file",
     {"low/part.hpp": '#include "high/piece.hpp"\n'}, "of the later layer high"),
    ("a lower layer including a higher one's public header",
     {"low/low.cc": '#include "torvek/high.hpp"\n'}, "of the later layer high"),
    ("a public header including a later layer's public header",
     {"include/torvek/low.hpp": '#include "torvek/high.hpp"\n'}, "of the later layer high"),
    ("a header listed low including one implemented above it",
     {"include/torvek/shared.hpp": '#include "torvek/high.hpp"\n'}, "of the later layer high"),
    ("a layer including an entry point above it",
     {"high/piece.hpp": '#include "high/entry.cc"\n'}, "of the later layer top"),
    ("two files including each other",
     {"high/piece.hpp": '#include "high/other.hpp"\n', "high/other.hpp": '#include "high/piece.hpp"\n'},
     "include cycle between high/other.hpp, high/piece.hpp"),
    ("a file including itself", {"low/part.hpp": '#include "part.hpp"\n'}, "include cycle between low/part.hpp"),
    ("a public header without a namesake source", {"include/torvek/orphan.hpp": ""}, "orphan.hpp: no namesake"),
    ("a public header with two namesakes", {"low/high.cc": ""}, "more than one namesake"),
    ("a front end including an internal header",
     {"app/main.cc": '#include "low/part.hpp"\n'}, "neither a public header nor its own"),
    ("a front end including another front end's file",
     {"app/main.cc": '#include "page/page.cc"\n'}, "neither a public header nor its own"),
    ("the core including a front end", {"high/high.cc": '#include "app/tool.hpp"\n'}, "the core includes the front end"),
    ("a core file beside a layer's files but in none", {"mid/unnamed.cc": ""}, "mid/unnamed.cc: in no layer"),
    ("an include that names no file", {"high/high.cc": '#include "high/missing.hpp"\n'}, "names no file"),
    ("a test beside the code it tests", {"high/piece_test.cc": ""}, "outside its module's tests/ folder"),
    ("a test its module does not build", {"high/tests/forgotten_test.cc": ""}, "not named in high/CMakeLists.txt"),
    ("a sub-folder's test its module does not build", {"high/sub/tests/deep_test.cc": ""},
     "not named in high/CMakeLists.txt"),
    ("a program among the shared test helpers", {"testing/tool.cc": ""}, "shared headers only"),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.normpath(os.path.join(root, path))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def problems(self, changes):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**CLEAN, **changes})
            return check_layers.check(root, check_layers.read_layout(LAYERS))

    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(self.problems({}), [])

    def test_each_fault_is_reported(self):
        for what, changes, expected in FAULTS:
            with self.subTest(what):
                problems = self.problems(changes)
                self.assertTrue(any(expected in p for p in problems), f"{what}: expected '{expected}' in {problems}")

    def test_a_front_end_may_use_the_folders_it_names(self):
        # page/ names app/ as its own; app/ names nothing else, so the reverse is a fault.
        self.assertEqual(self.problems({"page/page.cc": '#include "app/tool.hpp"\n'}), [])
        self.assertNotEqual(self.problems({"app/main.cc": '#include "page/page.cc"\n'}), [])

    def test_a_malformed_layers_file_is_refused(self):
        for text in ("layer onlyname\n", "layer a x/\nlayer a y/\n", "layer a x/\nlayer b x/\n",
                     "front-end nofolder\n", "stratum a x/\n"):
            with self.subTest(text):
                with self.assertRaises(ValueError):
                    check_layers.read_layout(text)


if __name__ == "__main__":
    unittest.main()

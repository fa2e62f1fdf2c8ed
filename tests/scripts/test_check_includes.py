#!/usr/bin/env python3
"""scripts/check-includes on a small tree: a tree that keeps the table passes, and each kind of break is caught and
named by its file and line."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes")

# A tree that keeps every direction: each file includes what it may.
CLEAN = {
    "quillora_domain/src/quillora_domain/sync/checksum.h": "",
    "src/core/state/provider.h": '#include "quillora_domain/sync/checksum.h"\n',
    "src/core/widgets/kit.h": '#include "core/state/provider.h"\n#include "l10n/texts.h"\n',
    "src/l10n/texts.h": '#include "core/state/provider.h"\n',
    "src/data/local/store.h": '#include "core/state/provider.h"\n',
    "src/data/local/schema/schema.h": "",
    "src/features/auth/domain/roles.h": "",
    "src/features/auth/data/auth_repository.h": '#include "features/auth/domain/roles.h"\n',
    "src/features/auth/presentation/auth_providers.h":
        '#include "features/auth/data/auth_repository.h"\n#include "data/local/store.h"\n',
    "src/features/staff/domain/staff.h": '#include "features/auth/domain/roles.h"\n',
    "src/features/staff/data/staff_repository.h": '#include "features/auth/data/auth_repository.h"\n',
    "src/features/staff/presentation/staff_page.cpp":
        '#include "staff_page.h"\n#include "features/auth/presentation/auth_providers.h"\n',
    "src/features/staff/presentation/staff_page.h": "#include <QWidget>\n",
    "src/app/root/startup.cpp": '#include "features/staff/presentation/staff_page.h"\n',
    "backend/core/db/database.h": '#include "src/data/local/schema/schema.h"\n',
    "backend/core/rest/rest.cpp": '#include "db/database.h"\n#include "quillora_domain/sync/checksum.h"\n',
    "tests/app/test_staff.cpp": '#include "app/root/startup.cpp"\n',
    "src/core/state/CMakeLists.txt": "quillora_add_app_library(NAME quillora_state)\n",
    "src/data/local/CMakeLists.txt": "quillora_add_app_library(NAME quillora_local_store LIBS quillora_state)\n",
    "src/features/auth/CMakeLists.txt": "quillora_add_app_library(NAME quillora_auth LIBS quillora_local_store)\n",
    "src/features/staff/CMakeLists.txt":
        "quillora_add_app_library(NAME quillora_staff\n  LIBS quillora_auth quillora_state Qt6::Widgets)\n",
}

FEATURES = '"auth": [], "staff": ["auth"]'


def run_checker(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        subprocess.run(["git", "init", "-q"], cwd=root, check=True)
        subprocess.run(["git", "add", "-A"], cwd=root, check=True)
        env = dict(os.environ, QUILLORA_CHECK_FEATURES="{" + FEATURES + "}")
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True, env=env)
        return done.returncode, done.stderr


class CheckIncludes(unittest.TestCase):
    def test_a_tree_that_keeps_the_table_passes(self):
        status, report = run_checker(CLEAN)
        self.assertEqual(status, 0, report)

    def test_each_break_is_caught(self):
        # (what is wrong, the file changed or added, its text, what the report names)
        cases = [
            ("core includes data", "src/core/widgets/typed_delete.h", '#include "data/local/store.h"\n',
             "src/core/widgets/typed_delete.h:1: includes src/data/local/store.h"),
            ("core includes a feature", "src/core/widgets/kit.h",
             '#include "core/state/provider.h"\n#include "features/auth/presentation/auth_providers.h"\n',
             "src/core/widgets/kit.h:2: includes src/features/auth/presentation/auth_providers.h"),
            ("data includes a feature", "src/data/local/store.h", '#include "features/auth/domain/roles.h"\n',
             "src/data/local/store.h:1: includes src/features/auth/domain/roles.h"),
            ("a feature includes the root app", "src/features/staff/presentation/staff_page.h",
             '#include "app/root/startup.cpp"\n',
             "src/features/staff/presentation/staff_page.h:1: includes src/app/root/startup.cpp"),
            ("domain includes its feature's data", "src/features/auth/domain/roles.h",
             '#include "features/auth/data/auth_repository.h"\n',
             "src/features/auth/domain/roles.h:1: includes src/features/auth/data/auth_repository.h"),
            ("data includes presentation", "src/features/staff/data/staff_repository.h",
             '#include "features/staff/presentation/staff_page.h"\n',
             "src/features/staff/data/staff_repository.h:1: includes src/features/staff/presentation/staff_page.h"),
            ("a feature it does not build on", "src/features/auth/presentation/auth_providers.h",
             '#include "features/staff/domain/staff.h"\n',
             "src/features/auth/presentation/auth_providers.h:1: includes src/features/staff/domain/staff.h"),
            ("the pure rules include the application", "quillora_domain/src/quillora_domain/sync/checksum.h",
             '#include "src/core/state/provider.h"\n',
             "quillora_domain/src/quillora_domain/sync/checksum.h:1: includes src/core/state/provider.h"),
            ("the backend includes the foundations", "backend/core/rest/rest.cpp",
             '#include "db/database.h"\n#include "src/core/state/provider.h"\n',
             "backend/core/rest/rest.cpp:2: includes src/core/state/provider.h"),
            ("a screen reads the local store itself", "src/features/staff/presentation/staff_page.cpp",
             '#include "staff_page.h"\nauto rows = local::powerSyncDb->getAll(sql);\n',
             "src/features/staff/presentation/staff_page.cpp:2: uses the local store's handle"),
            ("a foundation links a data library", "src/core/state/CMakeLists.txt",
             "quillora_add_app_library(NAME quillora_state LIBS quillora_local_store)\n",
             "quillora_state links quillora_local_store (src/data/local)"),
            ("a feature links one it does not build on", "src/features/auth/CMakeLists.txt",
             "quillora_add_app_library(NAME quillora_auth LIBS quillora_staff)\n",
             "quillora_auth links quillora_staff (src/features/staff)"),
        ]
        for name, path, text, named in cases:
            with self.subTest(name):
                status, report = run_checker(dict(CLEAN, **{path: text}))
                self.assertEqual(status, 1, report)
                self.assertIn(named, report)

    def test_features_building_on_each_other_in_a_circle_are_refused(self):
        global FEATURES
        kept = FEATURES
        FEATURES = '"auth": ["staff"], "staff": ["auth"]'
        try:
            status, report = run_checker(CLEAN)
        finally:
            FEATURES = kept
        self.assertEqual(status, 1, report)
        self.assertIn("in a circle", report)


if __name__ == "__main__":
    unittest.main()

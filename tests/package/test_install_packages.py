"""tools/install-packages waits while another apt-get or dpkg holds the
package system's locks, instead of failing; other errors still fail at
once. Run against a stand-in apt-get (and dpkg-query, id and sleep) on
PATH that plays a script of answers: nothing is installed."""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.environ.get("SOURCE", ""), "tools", "install-packages")
LISTS_LOCK = "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)"
ARCHIVES_LOCK = "E: Could not get lock /var/cache/apt/archives/lock. It is held by process 4242 (apt-get)"
FRONTEND_LOCK = "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend)"
NOT_FOUND = "E: Unable to locate package nonesuch"

# Each stand-in answers from its turn in FAKE_FOLDER/answers: a line per
# call of apt-get, "ok" or the error it prints before it fails.
APT_GET = """#!/bin/sh
folder=$FAKE_FOLDER
echo "$*" >> "$folder/calls"
turn=$(wc -l < "$folder/calls")
answer=$(sed -n "${turn}p" "$folder/answers")
[ "$answer" = ok ] && exit 0
echo "$answer" >&2
exit 100
"""
STAND_INS = {
    "apt-get": APT_GET,
    "dpkg-query": "#!/bin/sh\n[ \"$3\" = present ] && echo 'install ok installed'\nexit 0\n",
    "id": "#!/bin/sh\necho 0\n",
    "sleep": "#!/bin/sh\nexit 0\n",
}


class InstallPackages(unittest.TestCase):

    def run_script(self, answers, packages=("missing-one", "missing-two"), wait=None):
        folder = tempfile.mkdtemp(prefix="diaporama-apt-")
        self.addCleanup(shutil.rmtree, folder, True)
        bin_folder = os.path.join(folder, "bin")
        os.mkdir(bin_folder)
        for name, text in STAND_INS.items():
            path = os.path.join(bin_folder, name)
            with open(path, "w", encoding="utf-8") as script:
                script.write(text)
            os.chmod(path, stat.S_IRWXU)
        with open(os.path.join(folder, "answers"), "w", encoding="utf-8") as listing:
            listing.write("".join(answer + "\n" for answer in answers))
        open(os.path.join(folder, "calls"), "w").close()
        environment = dict(os.environ, PATH=f"{bin_folder}:{os.environ['PATH']}", FAKE_FOLDER=folder)
        if wait is not None:
            environment["PACKAGE_LOCK_WAIT"] = str(wait)
        run = subprocess.run([SCRIPT, *packages], env=environment, capture_output=True, text=True,
                             timeout=60, check=False)
        with open(os.path.join(folder, "calls"), encoding="utf-8") as calls:
            return run, [line.split() for line in calls.read().splitlines()]

    def test_waits_for_a_held_lock(self):
        cases = [
            ("lists lock at the update", [LISTS_LOCK, LISTS_LOCK, "ok", "ok"], ["update"] * 3 + ["install"]),
            ("downloads lock at the install", ["ok", ARCHIVES_LOCK, "ok"], ["update", "install", "install"]),
            ("dpkg's lock past its own wait", ["ok", FRONTEND_LOCK, "ok"], ["update", "install", "install"]),
        ]
        for label, answers, verbs in cases:
            with self.subTest(label):
                run, calls = self.run_script(answers)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual([call[-1] if call[-1] == "update" else call[2] for call in calls], verbs)
                self.assertEqual(run.stderr.count("Waiting for the package system"), 1, run.stderr)
                for call in calls:
                    self.assertEqual(call[:2], ["-o", "DPkg::Lock::Timeout=900"])
                self.assertEqual(calls[-1][-2:], ["missing-one", "missing-two"])

    def test_other_errors_fail_at_once(self):
        run, calls = self.run_script(["ok", NOT_FOUND, "ok"])
        self.assertNotEqual(run.returncode, 0)
        self.assertIn(NOT_FOUND, run.stderr)
        self.assertEqual(len(calls), 2)
        self.assertNotIn("Waiting", run.stderr)

    def test_gives_up_when_the_lock_stays_held(self):
        run, calls = self.run_script([LISTS_LOCK] * 3, wait=0)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn(LISTS_LOCK, run.stderr)
        self.assertEqual(len(calls), 1)

    def test_nothing_to_install(self):
        run, calls = self.run_script([], packages=("present",))
        self.assertEqual((run.returncode, calls), (0, []))


if __name__ == "__main__":
    unittest.main()

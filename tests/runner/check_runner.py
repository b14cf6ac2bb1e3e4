#!/usr/bin/env python3
"""Self-test of the case runner (scripts/run-cases.py) on RunnerProbe.exe, whose cases pass,
fail, pass only on their second try, crash, hang (with a program started that would outlive
them), end their program, and end it between two cases. Checks that each is reported as itself,
that every case after them still runs, that each failure is run once more alone, and the
closing lines. The runner's output is shown indented (so that scripts/test.sh does not take
its closing lines for the run's own).

Usage: check_runner.py WINE_RUN RUNNER_PROBE_EXE
"""

import os
import re
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
runner = os.path.join(here, "..", "..", "scripts", "run-cases.py")
wine_run, probe = sys.argv[1], sys.argv[2]

problems = []


def check(condition, text):
    if not condition:
        problems.append(text)


# A run that chooses cases (scripts/test.sh -R) runs this self-test only when chosen by name.
chosen = os.environ.get("KICKOFF_CASES")
left_out = os.environ.get("KICKOFF_CASES_EXCLUDE")
if (chosen and not re.search(chosen, "case_runner")) or (left_out and re.search(left_out, "case_runner")):
    print("case_runner: left out (KICKOFF_CASES or KICKOFF_CASES_EXCLUDE)")
    sys.exit(0)

with tempfile.TemporaryDirectory(prefix="kickoff-probe-") as folder:
    env = dict(os.environ)
    env["KICKOFF_PROBE_DIR"] = "Z:" + folder.replace("/", "\\")
    for key in ("KICKOFF_CASES", "KICKOFF_CASES_EXCLUDE"):
        env.pop(key, None)
    run = subprocess.run([sys.executable, runner, "--wine-run", wine_run, "--timeout", "5", probe],
                         env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         timeout=600)
    output = run.stdout.decode("utf-8", "replace")
    for line in output.splitlines():
        print("  | " + line)
    left = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as source:
                if b"probe-child.exe" in source.read():
                    left.append(int(entry))
        except (OSError, ValueError):
            pass
    check(not left, "the program the hanging case started still runs (pids %s)" % left)
    for pid in left:
        os.kill(pid, 9)

lines = output.splitlines()
failed = sorted(line.split(" ", 2)[2] for line in lines if line.startswith("kickoff-failed: "))
flaky = sorted(line.split(" ", 2)[2] for line in lines if line.startswith("kickoff-flaky: "))
check(run.returncode == 1, "the runner ended with %s, not 1" % run.returncode)
check(failed == sorted(["Probe.Fails", "Probe.Crashes", "Probe.Hangs", "Probe.EndsItsProgram",
                        "ProbeSuiteEnd.PassesButItsSuiteEndsTheProgram"]),
      "failed cases listed: %s" % failed)
check(flaky == ["Probe.PassesOnTheSecondTry"], "cases passed on their second try: %s" % flaky)
for name in ("Probe.Passes", "Probe.PassesAfterTheCrash", "Probe.PassesAfterTheHang", "Probe.PassesAfterTheEnd",
             "ProbeLast.Passes"):
    check(re.search(r"^\[       OK \] %s \(" % re.escape(name), output, re.M), "%s did not pass" % name)
check(re.search(r"^\[  FAILED  \] Probe.Fails \(", output, re.M), "Probe.Fails not reported as failed")
check(re.search(r"^\[  CRASHED \] Probe.Crashes \(.*exit code 5\)", output, re.M),
      "Probe.Crashes not reported as crashed with exit code 5")
check(re.search(r"^\[ TIMED OUT\] Probe.Hangs ", output, re.M), "Probe.Hangs not reported as timed out")
check(re.search(r"^\[  CRASHED \] Probe.EndsItsProgram \(", output, re.M),
      "Probe.EndsItsProgram not reported as crashed")
check(re.search(r"^\[  CRASHED \] ProbeSuiteEnd.PassesButItsSuiteEndsTheProgram \(.*exit code 7", output, re.M),
      "the end between two cases is not reported on the case before it")
for name in failed + flaky:
    check(re.search(r"^\[ RERUN    \] %s: " % re.escape(name), output, re.M), "%s was not run once more" % name)
check(re.search(r"^kickoff-summary: RunnerProbe: 11 cases ", output, re.M),
      "the runner did not count the 11 cases of the probe (a disabled case is none)")
for name in ("Probe.Crashes", "Probe.EndsItsProgram", "ProbeSuiteEnd.PassesButItsSuiteEndsTheProgram"):
    check(re.search(r"^\[  CRASHED \] %s \(on its second try" % re.escape(name), output, re.M),
          "%s not reported as crashed on its second try" % name)
check(re.search(r"^\[ TIMED OUT\] Probe.Hangs \(on its second try", output, re.M),
      "Probe.Hangs not reported as timed out on its second try")

if problems:
    print("The case runner's self-test failed:")
    for problem in problems:
        print("  " + problem)
    sys.exit(1)
print("The case runner reported every probe case as itself.")

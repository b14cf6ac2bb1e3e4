#!/usr/bin/env python3
"""Runs the cases of one GoogleTest program under Wine, starting the program as few times as it can.

CTest runs this once per test program (tests/CMakeLists.txt). The program is started once for
all its cases; it writes an event per case to a file (tests/support/TestMain.cpp), from which
this runner knows each case's result and which case was running when the program ended early:

- a case that crashes the program (or ends it) is reported as CRASHED under its name, one that
  runs past --timeout seconds as TIMED OUT (the program and what it started are stopped); the
  program is then started again for the cases after it;
- every case that did not pass is run once more, alone, in a program of its own; a case that
  passes then is reported as passing only on its second try;
- at the end one line per case that failed ("kickoff-failed: PROGRAM CASE") and per case that
  passed only on its second try ("kickoff-flaky: PROGRAM CASE"), which scripts/test.sh
  gathers into its closing lists.

The program's own output (GoogleTest's "[ RUN ]", "[ OK ]", "[ FAILED ]" lines per case) goes
straight to this runner's output, through the Wine wrapper.

KICKOFF_CASES (a regular expression, searched in each case's full name Suite.Case or matching
the program's name) limits the run to those cases; KICKOFF_CASES_EXCLUDE leaves cases out.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

POLL_SECONDS = 0.05
# GoogleTest's way of naming a case's outcome, for those it cannot report itself.
LABELS = {"crashed": "[  CRASHED ]", "timed-out": "[ TIMED OUT]"}


def say(text):
    print(text, flush=True)


def windows_path(path):
    """The Windows form of a Unix path under Wine (Z: is /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def stop_group(group):
    """Kills every process of the group: the wrapper, the program and the programs it started
    (Wine keeps them in their parent's group). Spared is Wine's desktop process, which the first
    window of a Wine server starts in the group of whoever showed it, and which serves every
    program of the prefix; Wine's other background programs have sessions of their own."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        try:
            if os.getpgid(pid) != group:
                continue
            with open("/proc/%d/cmdline" % pid, "rb") as source:
                argv = source.read().split(b"\0")
        except OSError:
            continue
        if argv[0].lower().endswith(b"\\explorer.exe") and b"/desktop" in argv[1:2]:
            continue
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class Start:
    """One start of the program: its events as read so far."""

    def __init__(self):
        self.planned = False
        self.plan = []
        self.results = {}  # name -> (status, milliseconds)
        self.ended = []
        self.current = None
        self.current_since = None
        self.last_event = time.monotonic()
        self.first_case_at = None
        self.buffer = b""

    def feed(self, data):
        self.buffer += data
        *lines, self.buffer = self.buffer.split(b"\n")
        for raw in lines:
            line = raw.decode("utf-8", "replace").rstrip("\r")
            self.last_event = time.monotonic()
            kind, _, rest = line.partition(" ")
            if kind == "plan":
                self.plan.append(rest)
            elif kind == "planned":
                self.planned = True
            elif kind == "start":
                self.current = rest
                self.current_since = self.last_event
                if self.first_case_at is None:
                    self.first_case_at = self.last_event
            elif kind == "end":
                name, status, ms = rest.rsplit(" ", 2)
                self.results[name] = (status, int(ms))
                self.ended.append(name)
                self.current = None


class Runner:
    def __init__(self, args):
        self.args = args
        self.program = args.name or os.path.splitext(os.path.basename(args.exe))[0]
        self.work = tempfile.mkdtemp(prefix="kickoff-cases-%s-" % self.program)
        self.starts = 0
        self.start_seconds = []  # per start: seconds from launch to the first case
        self.count = 0

    def launch(self, cases=None, regex=None, exclude=None):
        """Starts the program for the cases named (or selected by the expressions); returns its Start."""
        self.count += 1
        events = os.path.join(self.work, "events-%d.txt" % self.count)
        open(events, "wb").close()
        env = dict(os.environ)
        for key in ("KICKOFF_CASE_LIST", "KICKOFF_CASE_REGEX", "KICKOFF_CASE_EXCLUDE"):
            env.pop(key, None)
        env["KICKOFF_CASE_EVENTS"] = windows_path(events)
        if cases is not None:
            listing = os.path.join(self.work, "cases-%d.txt" % self.count)
            with open(listing, "w") as out:
                out.write("".join(name + "\n" for name in cases))
            env["KICKOFF_CASE_LIST"] = windows_path(listing)
        if regex:
            env["KICKOFF_CASE_REGEX"] = regex
        if exclude:
            env["KICKOFF_CASE_EXCLUDE"] = exclude
        command = [self.args.wine_run, self.args.exe] + self.args.program_args
        start = Start()
        launched = time.monotonic()
        # A session of its own: a time-out stops the wrapper, the program and the programs it
        # started (which stay in its process group), and nothing else.
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, start_new_session=True)
        self.starts += 1
        stopped = None
        with open(events, "rb") as source:
            while True:
                ended = process.poll() is not None
                data = source.read()
                if data:
                    start.feed(data)
                if ended:
                    break
                now = time.monotonic()
                if start.current is not None and now - start.current_since > self.args.timeout:
                    stopped = "case"
                elif start.current is None and now - start.last_event > self.args.timeout:
                    stopped = "between"
                if stopped:
                    stop_group(process.pid)
                    process.wait()
                    start.feed(source.read())
                    break
                time.sleep(POLL_SECONDS)
        start.exit_code = process.returncode
        start.stopped = stopped
        if start.first_case_at is not None:
            self.start_seconds.append(start.first_case_at - launched)
        start.seconds = time.monotonic() - launched
        return start

    def run(self):
        results = {}  # name -> (status, ms, note)
        plan = None
        remaining = None
        regex = self.args.regex
        if regex and re.search(regex, self.program):
            regex = None  # the program's name matches: all of its cases
        if self.args.exclude and re.search(self.args.exclude, self.program):
            say("kickoff-summary: %s: 0 cases (left out) in 0 program start(s)" % self.program)
            return 0
        fruitless = 0
        began = time.monotonic()
        while True:
            if plan is None:
                start = self.launch(regex=regex, exclude=self.args.exclude)
            else:
                start = self.launch(cases=remaining)
            if plan is None and start.planned:
                plan = list(start.plan)
            for name, (status, ms) in start.results.items():
                results[name] = (status, ms, "")
            progress = bool(start.results)
            expected = 1 if any(r[0] == "failed" for r in start.results.values()) else 0
            if start.current is not None:
                # The case that was running when the program ended or was stopped.
                name = start.current
                progress = True
                if start.stopped:
                    note = "still running after %d s: the program was stopped" % self.args.timeout
                    results[name] = ("timed-out", int((time.monotonic() - start.current_since) * 1000), note)
                    say("%s %s (%s)" % (LABELS["timed-out"], name, note))
                else:
                    note = "the program ended during this case with exit code %s" % start.exit_code
                    results[name] = ("crashed", 0, note)
                    say("%s %s (%s)" % (LABELS["crashed"], name, note))
            elif (start.stopped or start.exit_code != expected) and start.ended:
                # Stopped or ended between cases (a suite's tear-down, the program's end): as a
                # program of its own, the case before would have failed with it.
                name = start.ended[-1]
                if start.stopped:
                    note = "nothing happened for %d s after this case ended: the program was stopped" % (
                        self.args.timeout)
                    results[name] = ("timed-out", results[name][1], note)
                    say("%s %s (%s)" % (LABELS["timed-out"], name, note))
                else:
                    note = "the program ended with exit code %s after this case, before the next" % start.exit_code
                    results[name] = ("crashed", results[name][1], note)
                    say("%s %s (%s)" % (LABELS["crashed"], name, note))
            if plan is None:
                fruitless += 1
                if fruitless >= 2:
                    say("[  FAILED  ] %s: the program ended twice before naming its cases (exit code %s)"
                        % (self.program, start.exit_code))
                    return self.finish({"(start-up)": ("failed", 0, "")}, [], began)
                say("[ RESTART  ] %s: the program ended before naming its cases (exit code %s); once more"
                    % (self.program, start.exit_code))
                continue
            remaining = [name for name in plan if name not in results]
            if not remaining:
                break
            if progress:
                fruitless = 0
            else:
                fruitless += 1
                if fruitless >= 2:
                    # The program ends before the next case begins (its suite's set-up, say): that
                    # case counts as crashed and the run goes on after it.
                    name = remaining.pop(0)
                    note = "the program ended twice before this case began (exit code %s)" % start.exit_code
                    results[name] = ("crashed", 0, note)
                    say("%s %s (%s)" % (LABELS["crashed"], name, note))
                    fruitless = 0
                    if not remaining:
                        break
            say("[ RESTART  ] %s: %d of %d cases left; the program is started again"
                % (self.program, len(remaining), len(plan)))
        return self.finish(results, plan, began)

    def finish(self, results, order, began):
        first_seconds = time.monotonic() - began
        failed = [name for name in order if results[name][0] not in ("passed", "skipped")]
        if not order:
            failed = list(results)
        flaky, still_failed = [], []
        for name in failed:
            if name.startswith("("):
                still_failed.append(name)
                continue
            say("[ RERUN    ] %s: once more, alone (first: %s)" % (name, results[name][0]))
            again = self.launch(cases=[name])
            status = again.results.get(name, (None,))[0]
            if status is None or (status == "passed" and (again.stopped or again.exit_code != 0)):
                status = "timed-out" if again.stopped else "crashed"
                say("%s %s (on its second try; exit code %s)" % (LABELS[status], name, again.exit_code))
            if status == "passed":
                flaky.append(name)
            else:
                still_failed.append(name)
        counts = {}
        for name in order:
            counts[results[name][0]] = counts.get(results[name][0], 0) + 1
        summary = ", ".join("%d %s" % (n, status) for status, n in sorted(counts.items()))
        case_ms = sum(results[name][1] for name in order)
        startup = ""
        if self.start_seconds:
            startup = "; %.2f s from a start to its first case (median)" % sorted(self.start_seconds)[
                len(self.start_seconds) // 2]
        say("kickoff-summary: %s: %d cases (%s) in %d program start(s): %.1f s, of it %.1f s in the cases "
            "and %.1f s for reruns%s" % (self.program, len(order), summary or "none", self.starts,
                                         time.monotonic() - began, case_ms / 1000.0,
                                         time.monotonic() - began - first_seconds, startup))
        for name in flaky:
            say("kickoff-flaky: %s %s" % (self.program, name))
        for name in still_failed:
            say("kickoff-failed: %s %s" % (self.program, name))
        return 1 if still_failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine-run", required=True, help="the Wine wrapper of the build tree")
    parser.add_argument("--timeout", type=int, default=120, help="seconds one case may run")
    parser.add_argument("--name", help="the program's name in the output")
    parser.add_argument("exe")
    parser.add_argument("program_args", nargs="*")
    args = parser.parse_args()
    args.regex = os.environ.get("KICKOFF_CASES") or None
    args.exclude = os.environ.get("KICKOFF_CASES_EXCLUDE") or None
    for variable, value in (("KICKOFF_CASES", args.regex), ("KICKOFF_CASES_EXCLUDE", args.exclude)):
        try:
            re.compile(value or "")
        except re.error as error:
            say("kickoff-failed: %s (%s is no regular expression: %s)" % (args.exe, variable, error))
            return 2
    runner = Runner(args)
    try:
        return runner.run()
    finally:
        subprocess.run(["rm", "-rf", runner.work])


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The conformance suite: the same cases on plyn (POSIX), PLYN.COM (DOS,
in DOSBox) and PLYN.EXE (Windows, under wine).

    suite.py --posix build/plyn --dos-dir build/dos --win-dir build/windows
        runs the fixed table (table.py) on each build given and holds each
        to the table's expectation.
    suite.py ... --random 200 --seed 1
        runs 200 generated cases (generator.py) on every build given and
        compares the builds with each other; --case K replays case K alone.

Builds not given (or whose tools are missing) are left out; with none left
the suite is skipped (77). A case named in table.PENDING is known to fail
on the builds named there: XFAIL, not a failure.
"""

import argparse
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import ROWS, canonical, row_cells, side_by_side  # noqa: E402
from table import FIXED, expected, pending  # noqa: E402

SKIP = 77


def available(args):
    """{build: runner function taking cases} for the builds that can run here."""
    runners = {}
    if args.posix and os.path.exists(args.posix):
        import run_posix
        runners["posix"] = lambda cases: run_posix.run(cases, os.path.abspath(args.posix))
    if args.dos_dir and shutil.which("dosbox") and os.path.exists(os.path.join(args.dos_dir, "PLYN.COM")):
        import run_dos
        runners["dos"] = lambda cases: run_dos.run(cases, os.path.abspath(args.dos_dir))
    if (args.win_dir and shutil.which("wine")
            and all(os.path.exists(os.path.join(args.win_dir, f)) for f in ("PLYN.EXE", "WINTEST.EXE"))):
        import run_windows
        if run_windows.ensure_prefix(os.path.abspath(args.win_dir)):
            runners["windows"] = lambda cases: run_windows.run(cases, os.path.abspath(args.win_dir))
    if args.builds:
        runners = {b: r for b, r in runners.items() if b in args.builds.split(",")}
    return runners


def run_all(runners, cases):
    """{build: {case name: Outcome}}, the builds side by side in threads: each
    waits on its own emulator or terminal most of the time."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(len(runners)) as pool:
        futures = {b: pool.submit(run, [c for c in cases if b in c.builds])
                   for b, run in runners.items()}
        return {b: f.result() for b, f in futures.items()}


def padded(rows, height):
    rows = [row_cells(r) for r in rows]
    return rows + [row_cells("")] * (height - len(rows))


def problems(case, build, o):
    """What differs between a build's outcome and the table."""
    want, departure = expected(case, build)
    out = list(o.faults)
    if o.code != want.code:
        out.append(f"exit code {o.code}, expected {want.code}")
    if want.stdout is not None and o.stdout != want.stdout:
        out.append(f"standard output {o.stdout!r}\n       expected {want.stdout!r}")
    if want.rows is not None and o.rows is not None:
        rows = padded(want.rows, case.rows)
        if o.rows != rows:
            bad = next(i for i in range(len(rows)) if i >= len(o.rows) or o.rows[i] != rows[i])
            out.append(f"screen differs from row {bad}:")
            out += side_by_side({"got": (o.rows, o.cursor), "expected": (rows, want.cursor)}, bad)
    if want.cursor is not None and o.cursor != want.cursor:
        out.append(f"cursor {o.cursor}, expected {want.cursor}")
    if out and departure:
        out.insert(0, f"(the expectation of the departure {departure})")
    return out


def run_fixed(runners, pattern, verbose):
    cases = [c for c in FIXED if re.search(pattern or "", c.name)]
    results = run_all(runners, cases)
    counts = {"ok": 0, "FAIL": 0, "XFAIL": 0, "XPASS": 0}
    for c in cases:
        for b in runners:
            if b not in c.builds:
                continue
            found = problems(c, b, results[b][c.name])
            status = ("XFAIL" if found else "XPASS") if pending(c, b) else ("FAIL" if found else "ok")
            counts[status] += 1
            print(f"{status:5} {b}.{c.name}")
            if status in ("FAIL", "XPASS") or (status == "XFAIL" and verbose):
                for line in found or ["passes: take it out of PENDING in table.py"]:
                    print(f"      {line}")
    print(", ".join(f"{v} {k}" for k, v in counts.items()))
    return 1 if counts["FAIL"] else 0


def describe(case):
    out = [f"  command tail: {case.args!r}", f"  keys: {case.keys!r}"]
    if case.ahead:
        out.append(f"  typed ahead: {case.ahead!r}")
    for name, data in case.files.items():
        out.append(f"  file {name}: {len(data)} bytes, {data[:60]!r}...")
    return out


def compare(case, outcomes):
    """Faults and disagreements of one random case: the builds' lines."""
    out = []
    for b, o in outcomes.items():
        out += [f"{b}: {f}" for f in o.faults]
    forms = {b: canonical(b, o) for b, o in outcomes.items()}
    codes = {b: o.code for b, o in outcomes.items()}
    if len(set(codes.values())) > 1:
        out.append("exit codes differ: " + ", ".join(f"{b} {c}" for b, c in codes.items()))
    first = None
    names = list(forms)
    for b in names[1:]:
        rows_a, rows_b = forms[names[0]][0] or [], forms[b][0] or []
        for i in range(max(len(rows_a), len(rows_b))):
            if i >= len(rows_a) or i >= len(rows_b) or rows_a[i] != rows_b[i]:
                first = i if first is None else min(first, i)
                break
    cursors = {b: f[1] for b, f in forms.items()}
    if first is not None or len(set(cursors.values())) > 1:
        where = f"first differing row {first}" if first is not None else "cursors differ"
        out.append(f"screens differ ({where}; as compared, POSIX with the DOS wrap):")
        out += side_by_side(forms, first)
    return out


def run_random(runners, seed, count, only):
    from generator import generate
    numbers = [only] if only is not None else range(count)
    cases = [generate(seed, k) for k in numbers]
    results = run_all(runners, cases)
    failed = 0
    for k, c in zip(numbers, cases):
        outcomes = {b: results[b][c.name] for b in runners if b in c.builds}
        found = compare(c, outcomes)
        if only is not None or found:
            print(f"{'FAIL' if found else 'ok  '} seed {seed} case {k} "
                  f"(replay: --seed {seed} --case {k}) on {', '.join(outcomes)}")
            print(*describe(c), sep="\n")
            for line in found:
                print(f"  {line}")
            if only is not None and not found:
                print(*side_by_side({b: canonical(b, o) for b, o in outcomes.items()}), sep="\n")
        failed += bool(found)
    print(f"{len(cases) - failed} of {len(cases)} random cases agree (seed {seed}, builds "
          f"{', '.join(runners)})")
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--posix", help="the POSIX plyn")
    ap.add_argument("--dos-dir", help="folder with PLYN.COM and the DOSBox helpers")
    ap.add_argument("--win-dir", help="folder with PLYN.EXE and WINTEST.EXE")
    ap.add_argument("--builds", help="comma-separated: only these of posix, dos, windows")
    ap.add_argument("--name", help="fixed table: only cases whose name matches this pattern")
    ap.add_argument("--verbose", action="store_true", help="also show why expected failures fail")
    ap.add_argument("--random", type=int, metavar="N", help="run N random cases instead")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--case", type=int, metavar="K", help="replay random case K alone")
    args = ap.parse_args()
    runners = available(args)
    random_mode = args.random is not None or args.case is not None
    if not runners or (random_mode and len(runners) < 2):
        print("SKIPPED: not enough builds to run (plyn, dosbox with PLYN.COM, wine with PLYN.EXE)")
        return SKIP
    start = time.monotonic()
    if random_mode:
        status = run_random(runners, args.seed, args.random or 0, args.case)
    else:
        status = run_fixed(runners, args.name, args.verbose)
    print(f"({time.monotonic() - start:.0f} s)")
    return status


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The README's examples, run as written.

Every ```sh and ```bat block of README.md follows one or more comments that
say how to run it:

    <!-- example: keys="y" shows="Continue?|yes" status=2 -->
    <!-- example: dos windows keys="{CTRLC}" shows="Format the disk?|Cancelled." -->
    <!-- example: not run (why) -->

A sh block runs in bash with plyn first on the PATH, without a controlling
terminal, in a fresh folder, `keys` as its standard input; its standard
output with the banners taken out must be the rows of `shows` ('|' between
rows, '*' in a row matches anything, a row '...' any number of rows), its
standard error empty, and the last command's status `status` when given. A
bat block runs in DOSBox (dos) and under wine (windows), its keys typed one
for each wait; the screen below the banner must be the rows of `shows`.
The batch examples of PLYN.TXT, plyn.1 (DOS) and PLYN-WIN.TXT (Windows) run
with the runs of the README block that has the same PLYN line.

    readme_examples.py --source . --posix build/plyn
    readme_examples.py --source . --dos-dir build/dos
    readme_examples.py --source . --win-dir build/windows
"""

import argparse
import fnmatch
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "dos"))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
from plyn_screens import BANNER  # noqa: E402

SKIP = 77
MARK = re.compile(r"^<!-- example:(.*)-->\s*$")
FENCE = re.compile(r"^```(\w*)\s*$")
# What the shell examples find in their folder.
FIXTURE = {"my file.txt": b"the text of my file.txt\n", "new.tar": b"not really a tar\n"}


@dataclass
class Run:
    where: list        # "sh", or some of "dos" and "windows"
    keys: list         # one string per key: a character or a {NAME}
    shows: list
    status: int = None


@dataclass
class Block:
    lang: str
    text: str
    line: int
    runs: list


def parse_mark(body, lang, line):
    words = shlex.split(body)
    if words and words[0] == "not":
        return None
    where, opts = [], {}
    for w in words:
        if "=" in w:
            k, v = w.split("=", 1)
            opts[k] = v
        else:
            where.append(w)
    if lang == "sh":
        where = ["sh"]
    elif not where or set(where) - {"dos", "windows"}:
        raise SystemExit(f"README line {line}: a bat example names dos and/or windows")
    keys = re.findall(r"\{\w+\}|.", opts.get("keys", ""), re.S)
    shows = opts["shows"].split("|") if opts.get("shows") else []
    status = int(opts["status"]) if "status" in opts else None
    return Run(where, keys, shows, status)


def readme_blocks(path):
    """The sh and bat blocks of the README with their runs; a block with no
    comment before it is a fault."""
    blocks, faults, marks = [], [], []
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = MARK.match(lines[i])
        f = FENCE.match(lines[i])
        if m:
            marks.append((m.group(1), i + 1))
        elif f and f.group(1):
            lang = f.group(1)
            end = lines.index("```", i + 1)
            text = "\n".join(lines[i + 1:end]) + "\n"
            if lang in ("sh", "bat"):
                if not marks:
                    faults.append(f"README line {i + 1}: a {lang} block with no example comment")
                runs = [parse_mark(body, lang, n) for body, n in marks]
                blocks.append(Block(lang, text, i + 1, [r for r in runs if r]))
            marks = []
            i = end
        elif lines[i].strip():
            marks = []
        i += 1
    return blocks, faults


def plyn_line(text):
    return next((ln.strip() for ln in text.splitlines() if ln.strip().upper().startswith("PLYN ")),
                None)


def other_batch_examples(source):
    """(document, platform, text) of each batch example in the texts of the
    zips and in the manual page."""
    out = []
    for name, where in (("packaging/PLYN.TXT", "dos"), ("packaging/PLYN-WIN.TXT", "windows")):
        lines = open(os.path.join(source, name), encoding="ascii").read().replace("\r", "").split("\n")
        for i, ln in enumerate(lines):
            if ln == "  @ECHO OFF":
                j = i
                while j < len(lines) and lines[j].startswith("  "):
                    j += 1
                out.append((name, where, "\n".join(x[2:] for x in lines[i:j]) + "\n"))
    man = open(os.path.join(source, "man/plyn.1"), encoding="utf-8").read().split("\n")
    for i, ln in enumerate(man):
        if ln.startswith(".Bd -literal") and man[i + 1] == "@ECHO OFF":
            j = man.index(".Ed", i)
            out.append(("man/plyn.1", "dos", "\n".join(man[i + 1:j]).replace("\\e", "\\") + "\n"))
    return out


def without_banners(rows):
    """Output rows with each banner (two lines and an empty one) taken out."""
    out, i = [], 0
    while i < len(rows):
        if [r.rstrip() for r in rows[i:i + 3]] == [b.rstrip() for b in BANNER]:
            i += 3
            continue
        out.append(rows[i])
        i += 1
    return out


def rows_match(got, want):
    if not want:
        return not got
    if want[0] == "...":
        return any(rows_match(got[k:], want[1:]) for k in range(len(got) + 1))
    return bool(got) and fnmatch.fnmatchcase(got[0], want[0]) and rows_match(got[1:], want[1:])


def run_sh(block, run, plyn, source):
    work = tempfile.mkdtemp(prefix="plyn-readme-")
    try:
        os.makedirs(os.path.join(work, "examples"))
        shutil.copy(os.path.join(source, "examples", "sample.txt"), os.path.join(work, "examples"))
        for name, data in FIXTURE.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(plyn)) + os.pathsep +
                   os.environ.get("PATH", ""), LC_ALL="C.UTF-8")
        env.pop("PLYN_TIMEOUT", None)
        keys = "".join(k for k in run.keys).encode()
        # setsid: no controlling terminal, so the keys come from standard input.
        done = subprocess.run(["setsid", "-w", "bash", "-c", block.text], cwd=work, env=env,
                              input=keys, capture_output=True, timeout=20)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    faults = []
    rows = without_banners(done.stdout.decode("utf-8", "replace").split("\n")[:-1])
    if not rows_match(rows, run.shows):
        faults.append(f"standard output {rows}, expected {run.shows}")
    if done.stderr:
        faults.append(f"standard error {done.stderr.decode(errors='replace')!r}")
    if run.status is not None and done.returncode != run.status:
        faults.append(f"status {done.returncode}, expected {run.status}")
    return faults


def screen_faults(rows, run):
    """Rows of a screen: the banner on top, then the rows of the run."""
    while rows and not rows[-1].strip():
        rows = rows[:-1]
    rows = [r.rstrip() for r in rows]
    if rows[:3] != [b.rstrip() for b in BANNER]:
        return [f"screen {rows}: no banner on top"]
    if not rows_match(rows[3:], run.shows):
        return [f"screen below the banner {rows[3:]}, expected {run.shows}"]
    return []


def run_dos(jobs, dos_dir):
    """Every (name, text, run) in one DOSBox start; name -> faults."""
    import dos_test
    work = tempfile.mkdtemp(prefix="plyn-readme-dos-")
    drive, out_dir = dos_test.prepare_drive(work, dos_dir)
    calls = [b"@ECHO OFF"]
    for n, (_, text, run) in enumerate(jobs, start=1):
        tag = f"E{n:02d}"
        with open(os.path.join(drive, f"{tag}.BAT"), "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("cp437"))
        words = [f"#{dos_test.key_word(k.strip('{}') if len(k) > 1 else k):04X}" for k in run.keys]
        with open(os.path.join(drive, f"R{tag}.BAT"), "wb") as f:
            f.write("\r\n".join(["@ECHO OFF", "SCRDUMP /C 07", "KEYFEED " + " ".join(words),
                                 f"CALL {tag}.BAT", "@ECHO OFF", f"SCRDUMP C:\\OUT\\{tag}.SCR",
                                 f"KEYFEED /Q C:\\OUT\\{tag}.KEY", ""]).encode())
        calls.append(f"CALL R{tag}.BAT".encode())
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(calls) + b"\r\n")
    finished = dos_test.start_dosbox(work, drive)
    results = {}
    for n, (name, _, run) in enumerate(jobs, start=1):
        tag = f"E{n:02d}"
        dump = dos_test.read_dump(out_dir, tag)
        if dump is None:
            results[name] = ["no screen dump" + ("" if finished else " (DOSBox timed out)")]
            continue
        faults = screen_faults([dos_test.render(r) for r in dump[3]], run)
        seen = dos_test.read_keyfeed(out_dir, tag)
        if seen and int(seen["left"]):
            faults.append(f"{seen['left']} keys left unread")
        results[name] = faults
    if all(not f for f in results.values()):
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"DOS files kept in {work}")
    return results


WIN_KEYS = {"CTRLC": "CTRL_C", "BRK": "CANCEL"}


def run_windows(jobs, win_dir):
    """Every (name, text, run) in one wine start; name -> faults."""
    import win_test
    env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=os.path.join(win_dir, "wineprefix"),
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    folder = tempfile.mkdtemp(prefix="readme-", dir=win_dir)
    cases = []
    for n, (name, text, run) in enumerate(jobs, start=1):
        # A folder for each, with PLYN.EXE and an old log to delete.
        bat, job = f"E{n:02d}.BAT", os.path.join(folder, f"E{n:02d}")
        os.makedirs(job)
        shutil.copy(os.path.join(win_dir, "PLYN.EXE"), job)
        with open(os.path.join(job, "APP.OLD"), "wb") as f:
            f.write(b"an old log\r\n")
        with open(os.path.join(job, bat), "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("cp437"))
        prompt = re.search(r'"([^"]*)"', plyn_line(text)).group(1)
        steps = [("wait", prompt)]
        for k in run.keys:
            steps.append(("key", WIN_KEYS[k.strip("{}")] if len(k) > 1 else k))
        cases.append(win_test.Case(f"e{n:02d}", None, 0, cmd=f"cmd /c {bat}", steps=steps,
                                   cwd=win_test.win_path(job)))
    win_test.write_cases(cases, "PLYN.EXE", folder)
    if not win_test.run_wine(win_test.win_path(os.path.join(win_dir, "WINTEST.EXE")), folder,
                             env, win_test.ROWS):
        return {name: ["wine did not finish"] for name, _, _ in jobs}
    got = win_test.read_results(folder)
    results = {}
    for c, (name, _, run) in zip(cases, jobs):
        r = got.get(c.name)
        results[name] = ["no result"] if r is None else r["fail"] + screen_faults(r["rows"], run)
    if all(not f for f in results.values()):
        shutil.rmtree(folder, ignore_errors=True)
    else:
        print(f"Windows files kept in {folder}")
    return results


def batch_jobs(blocks, source, where):
    """(name, text, run) for each run of a batch example on one platform:
    the README's, then the other documents' with the README's runs."""
    jobs, faults, by_line = [], [], {}
    for b in blocks:
        if b.lang != "bat":
            continue
        runs = [r for r in b.runs if where in r.where]
        if runs:
            by_line[plyn_line(b.text)] = runs
        for k, r in enumerate(runs, start=1):
            jobs.append((f"README:{b.line}.{k}", b.text, r))
    for doc, plat, text in other_batch_examples(source):
        if plat != where:
            continue
        runs = by_line.get(plyn_line(text))
        if not runs:
            faults.append(f"{doc}: no README example for {where} runs {plyn_line(text)!r}")
            continue
        for k, r in enumerate(runs, start=1):
            jobs.append((f"{doc}:{plyn_line(text)}.{k}", text, r))
    return jobs, faults


def report(results):
    failed = 0
    for name, faults in results.items():
        print(f"{'FAIL' if faults else 'ok  '} {name}")
        for f in faults:
            print(f"     {f}")
        failed += bool(faults)
    print(f"{len(results) - failed} of {len(results)} passed")
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", required=True, help="the top folder of the sources")
    ap.add_argument("--posix", help="plyn: run the sh examples with it")
    ap.add_argument("--dos-dir", help="folder of PLYN.COM and the DOSBox helpers")
    ap.add_argument("--win-dir", help="folder of PLYN.EXE and WINTEST.EXE")
    args = ap.parse_args()
    blocks, faults = readme_blocks(os.path.join(args.source, "README.md"))
    for f in faults:
        print(f"FAIL {f}")
    results = {}
    if args.posix:
        for b in blocks:
            if b.lang == "sh":
                for k, r in enumerate(b.runs, start=1):
                    results[f"README:{b.line}.{k} {b.text.splitlines()[0]}"] = \
                        run_sh(b, r, args.posix, args.source)
    for where, folder, runner, tool in (("dos", args.dos_dir, run_dos, "dosbox"),
                                        ("windows", args.win_dir, run_windows, "wine")):
        if not folder:
            continue
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return SKIP
        jobs, more = batch_jobs(blocks, args.source, where)
        for f in more:
            print(f"FAIL {f}")
        faults += more
        results.update(runner(jobs, os.path.abspath(folder)))
    return report(results) | (1 if faults else 0)


if __name__ == "__main__":
    sys.exit(main())

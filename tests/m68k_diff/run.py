#!/usr/bin/env python3
"""Differential test of the 68EC020 interpreter against qemu-m68k -cpu m68020.

  python3 tests/m68k_diff/run.py --cases 100000 --seed 1 [--group add,sub] [--m68k-run build/m68k-run]

Generates random cases for every user-mode instruction group (see cases.py),
runs them in batches under qemu-m68k and under m68k-run, and prints per-group
counts of cases and mismatches followed by the mismatches themselves (the
instruction, the initial registers and CCR, and each differing field).

--ci runs the fixed-seed sample used by CTest; it exits 1 if anything
differs and 77 (CTest's skip code) if qemu-m68k or the cross binutils are
not installed.
"""

import argparse
import concurrent.futures
import os
import random
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases as C  # noqa: E402
import harness as H  # noqa: E402

SKIP = 77
CI_CASES_PER_GROUP = 60
CI_SEED = 20240601


def plan(groups, total, seed, batch_size):
    """Spreads `total` cases evenly over the groups and mixes them into batches."""
    per = max(1, -(-total // len(groups)))
    items = [g for g in groups for _ in range(per)]
    random.Random("plan:%s" % seed).shuffle(items)
    return [items[i:i + batch_size] for i in range(0, len(items), batch_size)]


def default_runner():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for p in (os.environ.get("M68K_RUN"), os.path.join(root, "build", "m68k-run")):
        if p and os.path.exists(p):
            return p
    return None


def print_mismatch(m, out):
    out.write("  %s   [batch %d case %d]\n" % (m["insn"], m["batch"], m["case"]))
    out.write("    before: %s CCR=%s\n" % (m["init"], m["ccr"]))
    for d in m["diffs"]:
        out.write("    %s\n" % d)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cases", type=int, default=10000, help="number of cases (spread evenly over the groups)")
    ap.add_argument("--seed", default="1", help="random seed (any string)")
    ap.add_argument("--group", default="", help="comma-separated groups to run (default all; --list shows them)")
    ap.add_argument("--m68k-run", default=None, help="path of m68k-run (default build/m68k-run or $M68K_RUN)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="parallel batches")
    ap.add_argument("--batch", type=int, default=2000, help="cases per batch")
    ap.add_argument("--show", type=int, default=50, help="mismatches to print (grouped), 0 for all")
    ap.add_argument("--report", default=None, help="write every mismatch to this file")
    ap.add_argument("--keep", default=None, help="keep each batch's sources and binaries under this directory")
    ap.add_argument("--list", action="store_true", help="list the groups and exit")
    ap.add_argument("--ci", action="store_true", help="the fixed-seed CTest sample")
    a = ap.parse_args()

    if a.list:
        for name, (family, _) in C.GROUPS.items():
            print("%-20s %-6s%s" % (name, family, "  (informational: only when named)" if name in C.INFORMATIONAL else ""))
        return 0
    missing = H.missing_tools()
    if missing:
        print("m68k_diff: skipped, not installed: %s" % " ".join(missing))
        return SKIP
    runner = a.m68k_run or default_runner()
    if not runner or not os.path.exists(runner):
        print("m68k_diff: m68k-run not found (build it, or pass --m68k-run)")
        return 2
    groups = [g for g in C.GROUPS if g not in C.INFORMATIONAL] if not a.group else a.group.split(",")
    for g in groups:
        if g not in C.GROUPS:
            print("unknown group %s (see --list)" % g)
            return 2
    total, seed = a.cases, a.seed
    if a.ci:
        total, seed = CI_CASES_PER_GROUP * len(groups), str(CI_SEED)
        a.batch = -(-total // max(1, a.jobs))
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
    batches = plan(groups, total, seed, a.batch)
    jobs = [(seed, i, b, os.path.abspath(runner), a.keep) for i, b in enumerate(batches)]

    counts, bad, mismatches, skipped, errors = {}, {}, [], [], []
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for r in pool.map(H.run_batch, jobs):
            for g, k in r["cases"].items():
                counts[g] = counts.get(g, 0) + k
            for m in r["mismatches"]:
                bad[m["group"]] = bad.get(m["group"], 0) + 1
            mismatches += r["mismatches"]
            skipped += r["skipped"]
            if r["error"]:
                errors.append(r["error"])

    out = sys.stdout
    out.write("%-20s %-6s %8s %10s\n" % ("group", "family", "cases", "mismatches"))
    for g in groups:
        out.write("%-20s %-6s %8d %10d\n" % (g, C.GROUPS[g][0], counts.get(g, 0), bad.get(g, 0)))
    out.write("%-20s %-6s %8d %10d\n" % ("total", "", sum(counts.values()), len(mismatches)))
    for e in errors:
        out.write("ERROR: %s\n" % e)
    if skipped:
        out.write("\n%d case(s) skipped because qemu-m68k raised a signal (generator issue):\n" % len(skipped))
        for g, insn, sig in skipped[:20]:
            out.write("  [%s] %s: %s\n" % (g, insn, sig))

    # Grouped per instruction group, then per mnemonic.
    mismatches.sort(key=lambda m: (groups.index(m["group"]), m["insn"].split()[0], m["batch"], m["case"]))
    limit = len(mismatches) if a.show == 0 else a.show
    if mismatches:
        out.write("\nmismatches%s:\n" % ("" if limit >= len(mismatches) else " (first %d of %d)" % (limit, len(mismatches))))
    shown = 0
    last = None
    # Spread the shown examples over the groups rather than exhausting the first one.
    per_group = {}
    for m in mismatches:
        per_group.setdefault(m["group"], []).append(m)
    order = []
    depth = 0
    while len(order) < min(limit, len(mismatches)):
        for g in per_group:
            if depth < len(per_group[g]) and len(order) < limit:
                order.append(per_group[g][depth])
        depth += 1
    order.sort(key=lambda m: (groups.index(m["group"]), m["batch"], m["case"]))
    for m in order:
        if m["group"] != last:
            out.write("[%s] %d mismatch(es)\n" % (m["group"], bad[m["group"]]))
            last = m["group"]
        print_mismatch(m, out)
        shown += 1
    if a.report:
        with open(a.report, "w") as f:
            last = None
            for m in mismatches:
                if m["group"] != last:
                    f.write("[%s] %d mismatch(es)\n" % (m["group"], bad[m["group"]]))
                    last = m["group"]
                print_mismatch(m, f)
    if errors or mismatches:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

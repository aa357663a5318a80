#!/usr/bin/env python3
"""Benchmark of whole runs against the floors of the machine.

Builds the data sets once (netmail directories of several sizes, texts of
several lengths), lets the runner time the programs side by side with their
floors, and prints a table, the targets met or missed, and a plot of the scan
cost against the size of the directory. bench/run is the way in; it builds the
programs and the floors first.
"""

import argparse
import fcntl
import os
import random
import shutil
import subprocess
import sys
import time

# Bump when the layout of the data sets changes, so old copies are rebuilt.
LAYOUT = "2"

SIZES = [0, 1000, 10000, 32767]
TEXTS = [("4 KiB", "t4k.txt", 4 << 10), ("256 KiB", "t256k.txt", 256 << 10),
         ("16 MiB", "t16m.txt", 16 << 20)]
MAX_NUM = 32767


def set_name(size):
    return "empty" if size == 0 else "n%d" % size


def build_netmail_set(path, size):
    """size messages numbered 0 to size - 1, so the next number is size, and
    about 5% other entries that must not count: text files, directories named
    like messages, dot-files, and upper-case names that do count."""
    os.makedirs(path)
    rng = random.Random(size)
    names = ["%d.msg" % n for n in range(size)]
    others = size * 5 // 100
    for i in range(others):
        kind = i % 4
        if kind == 0:
            names.append("note%d.txt" % i)
        elif kind == 1:
            num = size + 1 + i
            names.append(("%d.msg/" % num) if num <= MAX_NUM else ("0%d.msg/" % i))
        elif kind == 2:
            names.append(".%d.msg.tmp" % (size + 1 + i))
        else:
            names.append("%d.MSG" % rng.randrange(size))
    rng.shuffle(names)
    for name in names:
        full = os.path.join(path, name)
        if name.endswith("/"):
            os.mkdir(full)
        else:
            with open(full, "wb"):
                pass
    return len(names)


def hold_live_temp(netmail):
    """A temporary file of a run that waits, not written for 40 hours and
    locked as a live run holds it: the sweep of every timed run opens it and
    tries its lock, and leaves it. Gives the descriptor that holds the lock."""
    path = os.path.join(netmail, ".scrivox-00000000000000ee.tmp")
    with open(path, "ab"):
        pass
    old = time.time() - 40 * 3600
    os.utime(path, (old, old))
    fd = os.open(path, os.O_RDONLY)
    fcntl.flock(fd, fcntl.LOCK_EX)
    return fd


def build_text(path, length):
    """Plain text with line-feed line ends, as the programs are fed."""
    line = b"The quick brown fox jumps over the lazy dog; sysop reports follow.\n"
    body = line * (length // len(line) + 1)
    with open(path, "wb") as f:
        f.write(body[:length])


def prepare(work):
    stamp = os.path.join(work, "layout")
    sets = os.path.join(work, "sets")
    texts = os.path.join(work, "texts")
    if not (os.path.exists(stamp) and open(stamp).read() == LAYOUT):
        print("building the data sets in %s" % work, flush=True)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(sets)
        os.makedirs(texts)
        for size in SIZES:
            build_netmail_set(os.path.join(sets, set_name(size)), size)
        os.makedirs(os.path.join(sets, "text"))
        for _, name, length in TEXTS:
            build_text(os.path.join(texts, name), length)
        with open(stamp, "w") as f:
            f.write(LAYOUT)
    for d in ("scratch", "packets"):
        shutil.rmtree(os.path.join(work, d), ignore_errors=True)
        os.makedirs(os.path.join(work, d))
    return sets, texts


def cpu_idle_times():
    idle = {}
    with open("/proc/stat") as f:
        for line in f:
            f = line.split()
            if f[0].startswith("cpu") and f[0] != "cpu":
                idle[int(f[0][3:])] = int(f[4]) + int(f[5])  # idle + iowait
    return idle


def quietest_cpu():
    """The allowed CPU that was idle most over a short look, so that the runs
    share it with as little else as possible."""
    if not hasattr(os, "sched_getaffinity"):
        return None
    allowed = os.sched_getaffinity(0)
    try:
        before = cpu_idle_times()
        time.sleep(0.5)
        after = cpu_idle_times()
    except (OSError, ValueError, IndexError):
        return max(allowed)
    return max(allowed, key=lambda c: (after.get(c, 0) - before.get(c, 0), c))


def entries(path):
    return len(os.listdir(path))


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.tools = os.path.abspath(args.tools)
        self.bin = os.path.abspath(args.bin)
        self.shared_bin = os.path.abspath(args.shared_bin) if args.shared_bin else None
        self.results = {}  # (case, command) -> dict
        self.cpu = args.cpu if args.cpu is not None else quietest_cpu()
        self.taskset = shutil.which("taskset")

    def scrivox(self, program, netmail, text=None, bin_dir=None):
        argv = [os.path.join(bin_dir or self.bin, program), "-O2:250/12", "-D2:250/1", "-SBench",
                "-N" + netmail]
        if text is not None:
            argv.append("-F" + text)
        return argv

    def run_case(self, case, commands):
        """commands: (name, stdout, undo, argv); the first is the reference."""
        case_file = os.path.join(self.work, "case.tsv")
        with open(case_file, "w") as f:
            for name, out, undo, argv in commands:
                f.write("\t".join([name, out, undo] + argv) + "\n")
        a = self.args
        cmd = [os.path.join(self.tools, "runner"), "-b", str(a.budget), "-m", str(a.min_rounds),
               "-r", str(a.max_rounds), "-w", str(a.warmup), case_file]
        if self.cpu is not None and self.taskset:
            cmd = [self.taskset, "-c", str(self.cpu)] + cmd
        env = {k: v for k, v in os.environ.items() if k not in ("ADDRESS", "MAIL")}
        print("  %-28s" % case, end="", flush=True)
        out = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, check=False, text=True)
        if out.returncode != 0:
            sys.exit("bench: the case %r failed" % case)
        for line in out.stdout.splitlines():
            f = line.split("\t")
            self.results[(case, f[0])] = {
                "rounds": int(f[1]), "ms": float(f[2]), "ms_lo": float(f[3]),
                "ms_hi": float(f[4]), "ratio": float(f[5]), "ratio_lo": float(f[6]),
                "ratio_hi": float(f[7]), "rss": int(f[8])}
        print("%d rounds" % self.results[(case, commands[0][0])]["rounds"], flush=True)

    def run(self):
        sets, texts = prepare(self.work)
        scratch = os.path.join(self.work, "scratch")
        packets = os.path.join(self.work, "packets")
        job = os.path.join(self.tools, "job_floor")
        job_static = os.path.join(self.tools, "job_floor_static")
        bare = os.path.join(self.tools, "bare_floor")
        crashwrite = shutil.which("crashwrite")
        print("timing whole runs%s" % ("" if self.cpu is None or not self.taskset
                                       else " on CPU %d" % self.cpu), flush=True)

        live = [hold_live_temp(os.path.join(sets, set_name(size))) for size in SIZES]
        live.append(hold_live_temp(os.path.join(sets, "text")))

        self.case_names = []
        for size in SIZES:
            d = os.path.join(sets, set_name(size))
            made = "rm:" + os.path.join(d, "%d.msg" % max(size, 1))
            commands = [("job floor", "-", made, [job, d]),
                        ("scrivox", "-", made, self.scrivox("scrivox", d)),
                        ("scrivox2", "-", made, self.scrivox("scrivox2", d))]
            if os.path.exists(job_static):
                commands.append(("job floor, static", "-", made, [job_static, d]))
            if self.shared_bin:
                commands.append(("scrivox, C library shared", "-", made,
                                 self.scrivox("scrivox", d, bin_dir=self.shared_bin)))
            if size == 0:
                commands.append(("job floor, unsynced", "-", made, [job, "-n", d]))
                out = os.path.join(scratch, "bare.out")
                commands.append(("bare floor", "-", "rm:" + out, [bare, out]))
                if crashwrite:
                    commands.append(("crashwrite", "-", "empty:" + packets,
                                     [crashwrite, "DIR", packets, "FROMNAME", "Bench",
                                      "FROMADDR", "2:250/12", "TONAME", "Sysop", "TOADDR",
                                      "2:250/1", "SUBJECT", "Bench"]))
            case = "%s messages" % format(size, ",") if size else "empty directory"
            self.case_names.append((case, "job floor", entries(d)))
            self.run_case(case, commands)

        d = os.path.join(sets, "text")
        made = "rm:" + os.path.join(d, "1.msg")
        for label, name, _ in TEXTS:
            text = os.path.join(texts, name)
            out = os.path.join(scratch, "cat.out")
            commands = [("cat", out, "rm:" + out, [shutil.which("cat"), text]),
                        ("scrivox", "-", made, self.scrivox("scrivox", d, text)),
                        ("scrivox2", "-", made, self.scrivox("scrivox2", d, text)),
                        ("job floor with the text", "-", made, [job, d, text]),
                        ("the same, unsynced", "-", made, [job, "-n", d, text])]
            case = "text of " + label
            self.case_names.append((case, "cat", None))
            self.run_case(case, commands)
        # Outbound mode: one message into an empty outbound, and into one
        # that already holds 10 MB of mail for the node (a tosser's packet
        # and a listed one); the run writes a packet of its own either way.
        empty_out = os.path.join(self.work, "outbound-empty")
        full_out = os.path.join(self.work, "outbound-10mb")
        for d in (empty_out, full_out):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        waiting = os.path.join(full_out, "0badf00d.pkt")
        for name in ("00fa0001.out", "0badf00d.pkt"):
            with open(os.path.join(full_out, name), "wb") as f:
                f.write(b"\0" * (10 * 1024 * 1024))
        with open(os.path.join(full_out, "00fa0001.flo"), "w") as f:
            f.write("^" + waiting + "\n")
        commands = []
        for p in ("scrivox", "scrivox2"):
            for label, d in (("empty outbound", empty_out), ("10 MB waiting", full_out)):
                argv = [os.path.join(self.bin, p), "-O2:250/12", "-D2:250/1", "-SBench",
                        "-P" + d]
                commands.append(("%s, %s" % (p, label), "-", "grown:" + d, argv))
        self.case_names.append(("packet", "scrivox, empty outbound", None))
        self.run_case("packet", commands)
        for fd in live:
            os.close(fd)

    # ---- reporting -------------------------------------------------------

    def table(self):
        rows = ["| Case | Program | Median ms | Ratio to floor (IQR) | Peak KiB |",
                "|---|---|---:|---|---:|"]
        for case, floor, _ in self.case_names:
            for (c, name), r in self.results.items():
                if c != case:
                    continue
                if name == floor:
                    ratio = "floor"
                else:
                    ratio = "%.2f× (%.2f–%.2f)" % (r["ratio"], r["ratio_lo"], r["ratio_hi"])
                rows.append("| %s | %s | %.3f | %s | %d |" % (case, name, r["ms"], ratio, r["rss"]))
        return "\n".join(rows)

    def scan_costs(self):
        """Milliseconds above the empty directory, per program and size."""
        costs = []
        base = {}
        for case, floor, n in self.case_names:
            if n is None:
                continue
            row = {"entries": n}
            for name in ("job floor", "scrivox", "scrivox2"):
                ms = self.results[(case, name)]["ms"]
                base.setdefault(name, ms)
                row[name] = ms - base[name]
            costs.append(row)
        return costs

    def targets(self):
        res = self.results
        lines = []

        def check(ok, text):
            lines.append("%s  %s" % ("met   " if ok else "MISSED", text))

        for p in ("scrivox", "scrivox2"):
            r = res[("empty directory", p)]["ratio"]
            check(r <= 1.0, "%s, one message into an empty directory: %.2f× the job floor "
                  "(at most 1.0×)" % (p, r))
        for p in ("scrivox", "scrivox2"):
            for case in ("10,000 messages", "32,767 messages"):
                r = res[(case, p)]["ratio"]
                check(r <= 1.10, "%s, %s: %.2f× the job floor (at most 1.10×)" % (p, case, r))
        costs = {c["entries"]: c for c in self.scan_costs()}
        sizes = sorted(costs)
        mid, big = sizes[-2], sizes[-1]
        for p in ("scrivox", "scrivox2"):
            a = costs[mid][p] / mid * 1e6
            b = costs[big][p] / big * 1e6
            check(b <= 1.25 * a, "%s, scan cost per entry %d → %d entries: %.0f ns → %.0f ns "
                  "(linear: grows at most 25%%)" % (p, mid, big, a, b))
        for p in ("scrivox", "scrivox2"):
            r = res[("text of 16 MiB", p)]["ratio"]
            check(r <= 1.3, "%s, text of 16 MiB: %.2f× cat (at most 1.3×)" % (p, r))
            r = res[("text of 4 KiB", p)]["ratio"]
            check(r <= 1.0, "%s, text of 4 KiB: %.2f× cat (at most 1.0×)" % (p, r))
        for p in ("scrivox", "scrivox2"):
            empty = res[("packet", "%s, empty outbound" % p)]["ms"]
            full = res[("packet", "%s, 10 MB waiting" % p)]["ms"]
            # The packet waiting costs nothing; what differs is the flow file,
            # which replaces an old one there and is made new here.
            check(full <= 1.25 * empty, "%s, a packet into an outbound with 10 MB waiting for the "
                  "node: %.2f× one into an empty outbound (at most 1.25×)" % (p, full / empty))
        if ("empty directory", "scrivox, C library shared") in res:
            for case in ("empty directory", "32,767 messages"):
                shipped, shared = res[(case, "scrivox")], res[(case, "scrivox, C library shared")]
                floor_ms = res[(case, "job floor")]["ms"]
                lines.append("info    %s: scrivox as shipped (fully static) %.2f× the job "
                             "floor, with the C library shared %.2f×: sharing would cost about "
                             "%.2f ms per run" % (case, shipped["ratio"], shared["ratio"],
                                                  (shared["ratio"] - shipped["ratio"]) * floor_ms))
        floor_ms = res[("empty directory", "job floor")]["ms"]
        sync_ms = floor_ms - res[("empty directory", "job floor, unsynced")]["ms"]
        lines.append("info    empty directory: %.0f%% of the job floor is in its two syncs"
                     % (100 * sync_ms / floor_ms))
        for label, _, _ in TEXTS:
            case = "text of " + label
            synced = res[(case, "job floor with the text")]["ratio"]
            floor_ms = res[(case, "job floor with the text")]["ms"]
            sync_ms = floor_ms - res[(case, "the same, unsynced")]["ms"]
            lines.append("info    %s: the job floor with the text takes %.2f× cat, %.0f%% of it "
                         "in the two syncs; scrivox %.2f× and scrivox2 %.2f× that floor" % (
                             case, synced, 100 * sync_ms / floor_ms,
                             res[(case, "scrivox")]["ratio"] / synced,
                             res[(case, "scrivox2")]["ratio"] / synced))
        for p in ("scrivox", "scrivox2"):
            for small, large in (("empty directory", "32,767 messages"),
                                 ("text of 4 KiB", "text of 16 MiB")):
                a, b = res[(small, p)]["rss"], res[(large, p)]["rss"]
                check(abs(b - a) <= 0.10 * a, "%s, peak memory %s → %s: %d → %d KiB "
                      "(within 10%%)" % (p, small, large, a, b))
        return lines

    def plot(self, out):
        data = os.path.join(out, "scan-cost.dat")
        with open(data, "w") as f:
            f.write("# entries  job_floor_ms  scrivox_ms  scrivox2_ms (above the empty directory)\n")
            for c in self.scan_costs():
                f.write("%d %.4f %.4f %.4f\n" % (c["entries"], c["job floor"], c["scrivox"],
                                                c["scrivox2"]))
        png = os.path.join(out, "scan-cost.png")
        gnuplot = shutil.which("gnuplot")
        if gnuplot is None:
            print("gnuplot not found: no plot (apt-get install gnuplot-nox)")
            return
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scan-cost.gp")
        subprocess.run([gnuplot, "-e", "data='%s'; png='%s'" % (data, png), script], check=True)
        print("plot: %s" % png)

    def report(self):
        out = os.path.abspath(self.args.out)
        os.makedirs(out, exist_ok=True)
        table = self.table()
        targets = self.targets()
        text = table + "\n\n```\n" + "\n".join(targets) + "\n```\n"
        print()
        print(table)
        print()
        print("\n".join(targets))
        with open(os.path.join(out, "results.md"), "w") as f:
            f.write(text)
        self.plot(out)
        print("table: %s" % os.path.join(out, "results.md"))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bin", required=True, help="directory holding scrivox and scrivox2")
    p.add_argument("--shared-bin",
                   help="directory holding a scrivox that loads the C library, for comparison")
    p.add_argument("--tools", required=True, help="directory holding the runner and floors")
    p.add_argument("--work", required=True, help="where the data sets are kept")
    p.add_argument("--out", required=True, help="where the table and the plot go")
    p.add_argument("--quick", action="store_true", help="few rounds: a smoke run")
    p.add_argument("--cpu", type=int, help="the CPU to run on (default: the quietest one)")
    p.add_argument("--budget", type=float, default=20, help="seconds per case")
    p.add_argument("--min-rounds", type=int, default=21)
    p.add_argument("--max-rounds", type=int, default=1000)
    p.add_argument("--warmup", type=int, default=3)
    args = p.parse_args()
    if args.quick:
        args.budget, args.min_rounds, args.max_rounds, args.warmup = 1.5, 5, 200, 1
    bench = Bench(args)
    bench.run()
    bench.report()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Draws the scan's throughput against its thread count from the CSV that
scan_benchmark --chart-data=PATH writes: a line per query (median, with the
best run as a thin mark), and the one-thread read() loop and rg as level
lines. Needs Debian's python3-matplotlib.

Usage: plot_scan_speed.py DATA.csv CHART.png
"""
import csv
import sys

import matplotlib

matplotlib.use("Agg")  # no display: a file only
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    with open(path, newline="") as f:
        lines = f.read().splitlines()
    note = lines[0].lstrip("# ") if lines and lines[0].startswith("#") else ""
    rows = list(csv.DictReader(line for line in lines if not line.startswith("#")))
    return note, rows


def main(data, chart):
    note, rows = read(data)
    series, levels = {}, []
    for row in rows:
        if row["threads"]:
            series.setdefault(row["series"], []).append(row)
        else:
            levels.append(row)
    if not series:
        sys.exit(f"{data}: no scan figures")

    # The thread counts in the order run, "auto (N)" last, evenly spaced.
    first = next(iter(series.values()))
    labels = [f"auto ({r['threads']})" if r["label"] == "auto" else r["label"] for r in first]
    fig, ax = plt.subplots(figsize=(7.5, 4.5), dpi=100)
    for name, points in series.items():
        xs = range(len(points))
        line, = ax.plot(xs, [float(p["median_gbps"]) for p in points], marker="o", label=f"scan {name}")
        ax.plot(xs, [float(p["best_gbps"]) for p in points], linestyle="none", marker="_",
                color=line.get_color())
    styles = iter(["--", ":", "-."])
    for level in levels:
        ax.axhline(float(level["median_gbps"]), color="grey", linestyle=next(styles, "--"),
                   label=level["series"])
    ax.set_xticks(range(len(labels)), labels)
    ax.set_xlabel("threads")
    ax.set_ylabel("GB/s (median; best run: short mark)")
    ax.set_ylim(bottom=0)
    ax.set_title("Scan throughput, file in the page cache", fontsize=11)
    ax.text(0.0, -0.2, note, transform=ax.transAxes, fontsize=8, color="dimgrey")
    ax.grid(axis="y", alpha=0.3)
    ax.legend(fontsize=8, loc="upper left")
    fig.tight_layout()
    # Without the date and the version in the file, a chart of the same
    # figures is the same file.
    fig.savefig(chart, metadata={"Software": None})


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])

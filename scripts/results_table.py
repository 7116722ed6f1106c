#!/usr/bin/env python3
"""The table of docs/results.md: the phase sweeps' points at vacancy 0.1 and thresholds 0.25 and 0.3, and the rules
side by side, read from the summaries that `make phase` writes into docs/sweep/. Writes docs/sweep/vacancy-0.1.md.

    scripts/results_table.py [SWEEP_FOLDER]
"""
import csv
import sys
from pathlib import Path

folder = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "docs" / "sweep")


def points(name):
    with open(folder / name, newline="") as file:
        return list(csv.DictReader(file))


def half_interval(row, column):
    return (float(row[column + "_ci95_high"]) - float(row[column + "_ci95_low"])) / 2


def line(source, row):
    converged = round(float(row["converged_share"]) * int(row["runs"]))
    return (f"| {source} | {row['width']} × {row['height']} | {row['rule']} | {row['draws']} | {row['threshold_1']} | "
            f"{converged} of {row['runs']} | {float(row['steps_mean']):.0f} | {float(row['moves_mean']):.0f} | "
            f"{float(row['likeness_percent_mean']):.1f} ± {half_interval(row, 'likeness_percent'):.1f} | "
            f"{float(row['clusters_mean']):.0f} | {float(row['largest_cluster_share_mean']):.2f} | "
            f"{float(row['interface_density_mean']):.3f} |")


rows = ["| file | grid | rule | draws | threshold | converged | steps | moves | likeness % | clusters | "
        "largest cluster share | interface density |",
        "|---|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
for name in ("window-points.csv", "size100-points.csv"):
    for row in points(name):
        if row["vacancy"] == "0.1" and row["threshold_1"] in ("0.25", "0.3"):
            rows.append(line(name, row))
for row in points("rules-points.csv"):
    rows.append(line("rules-points.csv", row))
rows.append("")
rows.append("Vacancy 0.1, share 0.5, Moore neighbourhood of radius 1, no wrap. Means over the replicates; likeness as "
            "the mean ± half the 95 % interval. Steps count attempts of the window's and the satisfying rule, rounds "
            "of `random`.")
(folder / "vacancy-0.1.md").write_text("\n".join(rows) + "\n")
print(f"wrote {folder / 'vacancy-0.1.md'}")

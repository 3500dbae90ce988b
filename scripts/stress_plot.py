#!/usr/bin/env python3
"""Draws the resource samples of a stress run (samples.csv of qvo_stress) as a picture: one panel per
resource over the run's time, the warm-up shaded, so that growth after it shows as a rising floor.
  stress_plot.py SAMPLES.csv PICTURE.svg [TITLE]
Needs matplotlib."""
import csv
import sys

if len(sys.argv) < 3:
    print(__doc__)
    sys.exit(2)
path, svg = sys.argv[1], sys.argv[2]
title = sys.argv[3] if len(sys.argv) > 3 else "qvo_stress"

warm_up = 0.0
rows = []
with open(path) as f:
    lines = f.readlines()
for line in lines:
    if line.startswith("# warm-up"):
        warm_up = float(line.split()[-1])
data = [l for l in lines if not l.startswith("#")]
for row in csv.DictReader(data):
    rows.append({k: float(v) for k, v in row.items()})
if not rows:
    print("no samples in " + path)
    sys.exit(1)

panels = [("rss_kib", "resident memory (KiB)"), ("handles", "descriptors / handles"), ("threads", "threads"),
          ("pipes", "pipe entries"), ("temp_files", "temporary files"), ("children", "uncollected children")]
panels = [(k, label) for k, label in panels if any(r[k] >= 0 for r in rows)]

import matplotlib

matplotlib.use("svg" if svg.endswith(".svg") else "agg")
import matplotlib.pyplot as plt

minutes = [r["seconds"] / 60 for r in rows]
fig, axes = plt.subplots(len(panels), 1, figsize=(10, 1.9 * len(panels) + 1), sharex=True)
if len(panels) == 1:
    axes = [axes]
for ax, (key, label) in zip(axes, panels):
    values = [r[key] if r[key] >= 0 else float("nan") for r in rows]
    ax.plot(minutes, values, linewidth=0.6, color="tab:blue", label="sample")
    # The floor: the lowest sample of a sliding window, which a leak raises and short-lived objects do not.
    width = max(3, len(values) // 20)
    floor = [min(v for v in values[max(0, i - width + 1):i + 1]) for i in range(len(values))]
    ax.plot(minutes, floor, linewidth=1.4, color="tab:red", label="floor")
    ax.axvspan(0, warm_up / 60, color="0.85", label="warm-up")
    ax.set_ylabel(label, fontsize=8)
    ax.set_ylim(bottom=0)
    ax.tick_params(labelsize=7)
axes[0].legend(loc="upper right", fontsize=7)
axes[0].set_title(title)
axes[-1].set_xlabel("minutes into the run")
fig.tight_layout()
fig.savefig(svg)
print("picture of the samples: " + svg)

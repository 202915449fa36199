#!/usr/bin/env bash
# The invoice renderer's targets, checked as ratios of one run of
# viewer_bench: 1,000 concepts <= 12 x 100; 30 pages blurred <= 1.3 x sharp;
# one page <= 1.5 x its floor (the background deflated beforehand).
# Usage: bench/viewer_ratios.sh [path/to/viewer_bench]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../build/bench/viewer_bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bench" --benchmark_min_time=1 --benchmark_out="$work/bench.json" --benchmark_out_format=json \
  >"$work/bench.log" 2>&1 || { cat "$work/bench.log"; exit 1; }

python3 - "$work/bench.json" <<'PY'
import json, sys
t = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
checks = [
    ("1,000 concepts / 100 concepts", t["BM_Concepts/1000"] / t["BM_Concepts/100"], 12.0),
    ("30 pages blurred / sharp", t["BM_ThirtyPages/blur:1"] / t["BM_ThirtyPages/blur:0"], 1.3),
    ("one page / its floor", t["BM_OnePage"] / t["BM_OnePageFloor"], 1.5),
]
failed = False
for name, ratio, target in checks:
    ok = ratio <= target
    failed |= not ok
    print(f"{name:32s} {ratio:6.2f}  (target <= {target})  {'ok' if ok else 'MISSED'}")
sys.exit(1 if failed else 0)
PY

#!/usr/bin/env bash
# The invoice renderers' targets, checked as ratios of one run of
# viewer_bench: 1,000 concepts <= 12 x 100; 30 pages blurred <= 1.3 x sharp;
# one page <= 1.5 x its floor (the background deflated beforehand).
#
# Wall time on a shared machine moves by a tenth from run to run, so when
# valgrind is installed the one-page ratios are also counted in instructions
# per page (callgrind, steady state: the median over the rendered pages):
# the main program's page <= 1.5 x its floor, and libVistrel's generaPDF
# page (render_bench, beside viewer_bench) <= 1.3 x its floor.
# Usage: bench/viewer_ratios.sh [path/to/viewer_bench [path/to/render_bench]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../build/bench/viewer_bench}"
render="${2:-$(dirname "$bench")/render_bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bench" --benchmark_min_time=1 --benchmark_out="$work/bench.json" --benchmark_out_format=json \
  >"$work/bench.log" 2>&1 || { cat "$work/bench.log"; exit 1; }

# Instructions of one page: callgrind writes a profile at every call of
# `per_page` (a function called once per benchmark iteration); the median of
# those profiles is one page in steady state.
instructions() {  # binary benchmark per_page name
  local out="$work/cg-$4"
  mkdir -p "$out"
  valgrind --tool=callgrind --dump-before="$3" --callgrind-out-file="$out/cg" \
    "$1" --benchmark_filter="^$2\$" --benchmark_min_time=4 >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
  for f in "$out"/cg.*; do sed -n 's/^totals: *//p' "$f"; done | sort -n |
    awk '{v[NR] = $1} END {if (NR < 5) exit 1; print v[int((NR + 1) / 2)]}'
}

counted="{}"
if command -v valgrind >/dev/null; then
  page=$(instructions "$bench" BM_OnePage '*Fixture::render*' viewer)
  floor=$(instructions "$bench" BM_OnePageFloor '*TPrintPDF::BeginDoc*' viewer-floor)
  counted="{\"viewer\": [$page, $floor]"
  if [ -x "$render" ]; then
    page=$(instructions "$render" BM_OnePage '*TPReport::Print*' vistrel)
    floor=$(instructions "$render" BM_OnePageFloor '*TPReport::Print*' vistrel-floor)
    counted="$counted, \"vistrel\": [$page, $floor]"
  fi
  counted="$counted}"
else
  echo "(valgrind not installed: one-page ratios in wall time only)"
fi

python3 - "$work/bench.json" "$counted" <<'PY'
import json, sys
t = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
counted = json.loads(sys.argv[2])
checks = [
    ("1,000 concepts / 100 concepts", t["BM_Concepts/1000"] / t["BM_Concepts/100"], 12.0),
    ("30 pages blurred / sharp", t["BM_ThirtyPages/blur:1"] / t["BM_ThirtyPages/blur:0"], 1.3),
    ("one page / its floor", t["BM_OnePage"] / t["BM_OnePageFloor"], 1.5),
]
if "viewer" in counted:
    page, floor = counted["viewer"]
    print(f"TCFDViewer page: {page:,} instructions, floor {floor:,}")
    checks.append(("one page / floor, instructions", page / floor, 1.5))
if "vistrel" in counted:
    page, floor = counted["vistrel"]
    print(f"generaPDF page: {page:,} instructions, floor {floor:,}")
    checks.append(("generaPDF page / floor, instr.", page / floor, 1.3))
failed = False
for name, ratio, target in checks:
    ok = ratio <= target
    failed |= not ok
    print(f"{name:32s} {ratio:6.2f}  (target <= {target})  {'ok' if ok else 'MISSED'}")
sys.exit(1 if failed else 0)
PY

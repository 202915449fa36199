#!/usr/bin/env bash
# The viewer's month list: 10,000 invoices <= 12 x 1,000, in CPU time (the
# machine may be shared).
# Usage: bench/month_list_ratio.sh [path/to/month_list_bench]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../build/bench/month_list_bench}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --benchmark_min_time=0.5 --benchmark_repetitions=7 --benchmark_report_aggregates_only=true --benchmark_out="$work/bench.json" --benchmark_out_format=json \
  >"$work/bench.log" 2>&1 || { cat "$work/bench.log"; exit 1; }
python3 - "$work/bench.json" <<'PY'
import json, sys
t = {b["name"]: b["cpu_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
ratio = t["BM_MonthList/10000_median"] / t["BM_MonthList/1000_median"]
print(f"month list 10,000 / 1,000 {ratio:6.2f}  (target <= 12.0)  {'ok' if ratio <= 12.0 else 'MISSED'}")
sys.exit(0 if ratio <= 12.0 else 1)
PY

#!/usr/bin/env bash
# Sealing one invoice, side by side: the warm TSigner and its floor (from the
# Google Benchmark binary) and the plain pipeline of separate programs,
# xsltproc + openssl dgst -sha1 -sign, on the same invoice and key.
# Usage: bench/seal_compare.sh [path/to/seal_bench] [pipeline rounds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../build/bench/seal_bench}"
rounds="${2:-100}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

SEAL_BENCH_DIR="$work" "$bench" --benchmark_min_time=1 \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >"$work/bench.log" 2>&1 \
  || { cat "$work/bench.log"; exit 1; }

openssl pkcs8 -inform DER -in "$work/csd.key" -passin "file:$work/password.txt" \
  -out "$work/key.pem" 2>/dev/null

seal_once() {
  { printf '|'; xsltproc --nonet "$here/../data/ostring.xsl" "$work/invoice.xml"; printf '||'; } \
    > "$work/cadena.txt"
  openssl dgst -sha1 -sign "$work/key.pem" -out "$work/sello.bin" "$work/cadena.txt"
  openssl base64 -A -in "$work/sello.bin" > "$work/sello.txt"
}
seal_once
start=$(date +%s%N)
for _ in $(seq "$rounds"); do seal_once; done
end=$(date +%s%N)

python3 - "$work/bench.json" "$start" "$end" "$rounds" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
t = {b["name"]: b["real_time"] for b in data["benchmarks"]}  # microseconds
start, end, rounds = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
pipeline = (end - start) / rounds / 1000.0
warm, floor, disk = t["BM_WarmSeal"], t["BM_Floor"], t["BM_WarmSealOnDisk"]
print(f"warm TSigner seal          {warm:10.1f} us")
print(f"  the same, file on disk   {disk:10.1f} us (adds the disk's flush)")
print(f"floor (transform + RSA)    {floor:10.1f} us")
print(f"warm / floor               {warm / floor:10.2f}   (target <= 1.30)")
print(f"xsltproc + openssl dgst    {pipeline:10.1f} us per seal ({rounds} rounds)")
PY

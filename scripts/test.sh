#!/usr/bin/env bash
# Configures, builds and runs every test: once as the program ships, once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then every fuzz
# target for a short while, so a regression in a reader of outside input shows.
# Usage: scripts/test.sh [build-dir]   (the sanitizer build goes to <build-dir>-san)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
JOBS="$(nproc)"

# Tests write only inside their own temporary folders. ctest runs each test in
# its folder of the build tree, so a stray file lands there (or, through
# TRAVESA_SOURCE_DIR, in the source tree). `working_folders <build> note`
# before a ctest run lists both; `working_folders <build> check` after it
# fails on anything the run added.
working_folders() {
  local dir="$1" seen="$1/Testing/working-folders"
  mkdir -p "$dir/Testing"
  { find "$dir" -path "$dir/Testing" -prune -o -print; git status --porcelain --untracked-files=all; } |
    LC_ALL=C sort >"$seen.$2"
  [ "$2" = check ] || return 0
  local added
  added="$(LC_ALL=C comm -13 "$seen.note" "$seen.check")"
  if [ -n "$added" ]; then
    printf 'Tests left files outside their temporary folders:\n%s\n' "$added" >&2
    return 1
  fi
}

# The three build folders take about 5 GB; a full disk shows up as a compiler
# error deep in the build, so say it first.
free_kb="$(df -Pk . 2>/dev/null | awk 'NR == 2 { print $4 }' || true)"
if [ -n "$free_kb" ] && [ "$free_kb" -lt $((6 * 1024 * 1024)) ]; then
  printf 'scripts/test.sh: only %s MB free on this disk; the builds take about 5 GB.\n' \
    "$((free_kb / 1024))" >&2
fi

# Every build of the CI fails on a warning from the project's own files.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAVESA_WERROR=ON
cmake --build "$BUILD" -j"$JOBS"
working_folders "$BUILD" note
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS" --timeout 300)
working_folders "$BUILD" check

if [ "${TRAVESA_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B "$BUILD-san" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAVESA_SANITIZE=ON -DTRAVESA_WERROR=ON
  cmake --build "$BUILD-san" -j"$JOBS"
  working_folders "$BUILD-san" note
  (cd "$BUILD-san" && ctest --output-on-failure -j"$JOBS" --timeout 600)
  working_folders "$BUILD-san" check
fi

if [ "${TRAVESA_SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_BUILD="$BUILD-fuzz" FUZZ_WERROR=ON FUZZ_SEED="${FUZZ_SEED:-1}" bash scripts/fuzz.sh "${TRAVESA_FUZZ_SECONDS:-15}"
fi

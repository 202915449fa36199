#!/usr/bin/env bash
# Kill-injection on the issuing roads by hand: about N kills spread evenly
# over every step (ctest runs six per step). Each step is its own test, run
# side by side. Usage: scripts/killtest.sh [N] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
N="${1:-1000}"
BUILD="${2:-build}"
cmake --build "$BUILD" --target issuing_tests
STEPS="$("$BUILD/issuing/issuing_tests" --gtest_list_tests --gtest_filter='Steps/KillTest.*' | grep -c '^  ')"
PER_STEP=$(( (N + STEPS - 1) / STEPS ))
echo "$STEPS steps, $PER_STEP kills each"
cd "$BUILD"
TRAVESA_KILLS="$PER_STEP" QT_QPA_PLATFORM=offscreen ctest -R 'KillTest' -j4 --output-on-failure --timeout 3600

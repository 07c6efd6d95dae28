#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds each, starting from seeds
# made from the fixture writer, the shared corpus and every input that ever crashed a target (for the
# Wine registry reader, sample registry files kept with its crashers).
# Usage: run-fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${KESTA_CORPUS:-$root/../shared/corpus}
work=$build/fuzz-work
mkdir -p "$work"

status=0
for target in "$build"/fuzz/fuzz_*; do
    [ -f "$target" ] && [ -x "$target" ] || continue
    name=$(basename "$target")
    [ "$name" = fuzz_seed_writer ] && continue
    seeds=$work/$name-seeds
    found=$work/$name-found
    mkdir -p "$seeds" "$found" "$root/tests/crashers/$name"
    case "$name" in
        fuzz_replay)
            "$build/fuzz/fuzz_seed_writer" "$seeds"
            cp -n "$corpus"/replays/*.w3g "$corpus"/replays/*.nwg "$seeds"/ 2>/dev/null || true
            ;;
        fuzz_blp)
            cp -n "$corpus"/blp/*.blp "$seeds"/ 2>/dev/null || true
            ;;
        fuzz_wine_config)
            cp -n "$root"/fuzz/seeds/fuzz_wine_config/* "$seeds"/ 2>/dev/null || true
            ;;
        fuzz_wine_registry)
            # Its seeds are the sample registry files among its crashers (copied below).
            ;;
    esac
    cp -n "$root/tests/crashers/$name"/* "$seeds"/ 2>/dev/null || true
    echo "== $name: ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -max_len=131072 -rss_limit_mb=4096 -timeout=20 \
        -artifact_prefix="$root/tests/crashers/$name/" "$found" "$seeds"; then
        echo "$name found a crash; the input is in tests/crashers/$name/"
        status=1
    fi
done
exit $status

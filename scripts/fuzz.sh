#!/usr/bin/env bash
# Builds the libFuzzer harnesses in fuzz/ with clang and runs each for a bounded time, starting
# from its corpus in fuzz/corpus/; usage: fuzz.sh [seconds per harness, 60 unless given]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
scripts/deps.sh test
cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DSARVELO_FUZZ=ON >/dev/null
harnesses=(settings_file connection_string)
cmake --build "$build_dir" --parallel "$(nproc)" --target "${harnesses[@]/#/fuzz_}"

# The settings harness writes a file for every input: in memory, where there is room, it runs
# several times as fast.
scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pids=()
for harness in "${harnesses[@]}"; do
    mkdir "$scratch/$harness"
    # New inputs go to the scratch folder, so the kept corpus is only read; a failing input is
    # kept in the build folder to run again.
    TMPDIR="$scratch" "$build_dir/fuzz/fuzz_$harness" -max_total_time="$seconds" \
        -artifact_prefix="$build_dir/fuzz/$harness-" "$scratch/$harness" "fuzz/corpus/$harness" \
        >"$scratch/$harness.log" 2>&1 &
    pids+=($!)
done

passed=0
failed=0
for i in "${!harnesses[@]}"; do
    harness=${harnesses[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz_$harness: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$scratch/$harness.log"), nothing found"
        passed=$((passed + 1))
    else
        echo "fuzz_$harness FAILED:" >&2
        tail -n 40 "$scratch/$harness.log" >&2
        failed=$((failed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

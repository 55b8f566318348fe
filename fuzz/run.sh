#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs each for a bounded time.
# Each run works on a scratch copy of the committed seeds (fuzz/corpus/<target>) so that what it learns
# never changes them; inputs that crash are kept in the scratch folder and named in the output.
#
#   fuzz/run.sh [build folder] [seconds per target] [target ...]
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m "${1:-build-fuzz}")
seconds=${2:-60}
shift $(($# > 2 ? 2 : $#))
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(layout_file ini_reader secure_envelope api_message)
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIVOZEZAZ_FUZZ=ON \
    -DBUILD_TESTING=OFF >/dev/null
if ! cmake --build "$build" --parallel "${JOBS:-2}" --target fuzz_targets >"$build/fuzz-build.log" 2>&1; then
    cat "$build/fuzz-build.log"
    exit 1
fi

failed=()
for target in "${targets[@]}"; do
    # Absolute paths throughout: a harness may change its working directory.
    scratch="$build/fuzz-runs/$target"
    rm -rf "$scratch"
    mkdir -p "$scratch/corpus" "$scratch/crashes"
    cp "$root/fuzz/corpus/$target/"* "$scratch/corpus/"
    options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$scratch/crashes/")
    if [[ -f "$root/fuzz/$target.dict" ]]; then options+=(-dict="$root/fuzz/$target.dict"); fi
    echo "fuzz: $target for $seconds s"
    if "$build/fuzz/fuzz_$target" "${options[@]}" "$scratch/corpus" >"$scratch/log.txt" 2>&1; then
        grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units' "$scratch/log.txt" | sed 's/^/  /'
    else
        failed+=("$target")
        tail -n 40 "$scratch/log.txt"
        echo "fuzz: $target failed; inputs in $scratch/crashes, log in $scratch/log.txt"
    fi
done

if ((${#failed[@]} > 0)); then
    echo "fuzz: findings in ${failed[*]}"
    exit 1
fi

#!/bin/bash
# Builds the fuzz targets (tests/fuzz/) with clang into build/fuzz, writes their seed
# corpora from the project's files, and runs them all at once for SECONDS each (default
# 60), one process each. The corpora grow in build/fuzz/corpus/ from run to run; a failing
# input is kept in build/fuzz/artifacts/. Prints each target's figures and ends with
# "N passed, M failed" (a target passes when it ran its time without a crash, a failed
# check, a timeout or a leak).
#   FUZZ_RUNS=N    stop each target after N executions instead (-runs)
#   FUZZ_WORKERS=N processes per target (default 1); the machine is shared, keep it small
#   FUZZ_TARGETS="setup record_text" runs only the targets named
#   FUZZ_BUILD=DIR another build folder (whole path), e.g. for a long run beside short ones
#   JOBS=N         parallel compiles (default 4)
set -u
cd "$(dirname "$0")/.."
seconds=${1:-60}
runs=${FUZZ_RUNS:--1}
workers=${FUZZ_WORKERS:-1}
root=$PWD
build=${FUZZ_BUILD:-$root/build/fuzz}
read -r -a targets <<< "${FUZZ_TARGETS:-setup command_file record_text branding silent_switches}"

if ! cmake -S . -B "$build" -DPACKWRIGHT_FUZZ=ON -DCMAKE_BUILD_TYPE= \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null ||
   ! cmake --build "$build" -j"${JOBS:-4}" >"$build/build.log" 2>&1; then
    cat "$build/build.log" 2>/dev/null | tail -n 30
    echo "0 passed, ${#targets[@]} failed"
    exit 1
fi
rm -rf "$build/seeds"
if ! "$build/make_seeds" "$root" "$build/seeds"; then
    echo "0 passed, ${#targets[@]} failed"
    exit 1
fi

# Runs one target; its log goes to build/fuzz/<target>.log (workers' logs beside it).
run_target() {
    local target=$1 corpus=$build/corpus/$1 limit=8192
    # A branding record with its banner takes 50564 bytes.
    [ "$target" = branding ] && limit=65536
    mkdir -p "$corpus" "$build/artifacts"
    local options=(-dict="$root/tests/fuzz/$target.dict" -max_len=$limit -timeout=10
                   -malloc_limit_mb=64 -rss_limit_mb=2048 -max_total_time="$seconds" -runs="$runs"
                   -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1)
    # The command file target changes its current folder: every path given is whole.
    if [ "$workers" -gt 1 ]; then
        mkdir -p "$build/logs-$target"
        (cd "$build/logs-$target" && rm -f fuzz-*.log && "$build/${target}_fuzzer" "${options[@]}" -jobs="$workers" -workers="$workers" \
            "$corpus" "$build/seeds/$target") </dev/null >"$build/$target.log" 2>&1
    else
        "$build/${target}_fuzzer" "${options[@]}" "$corpus" "$build/seeds/$target" \
            </dev/null >"$build/$target.log" 2>&1
    fi
}

# A target that crashed left its scratch folder (named after its process) behind.
for scratch in /dev/shm/packwright-fuzz-* "${TMPDIR:-/tmp}"/packwright-fuzz-*; do
    [ -d "$scratch" ] && ! kill -0 "${scratch##*-}" 2>/dev/null && rm -rf "$scratch"
done

start=$(date +%s)
pids=()
for target in "${targets[@]}"; do
    run_target "$target" &
    pids+=($!)
done
passed=0 failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then status=passed; passed=$((passed + 1)); else status=failed; failed=$((failed + 1)); fi
    # With workers, each writes fuzz-N.log in build/fuzz/logs-<target>; their figures are summed.
    logs=("$build/$target.log")
    [ "$workers" -gt 1 ] && logs=("$build/logs-$target"/fuzz-*.log)
    executions=$(cat "${logs[@]}" | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
    last=$(cat "${logs[@]}" | grep -a -E '^#[0-9]+' | tail -n 1 | sed 's/^#[0-9]*[[:space:]]*[A-Z]*[[:space:]]*//')
    echo "fuzz $target: $status, $executions executions; $last"
    if [ "$status" = failed ]; then
        grep -a -h -E 'FUZZ CHECK FAILED|ERROR: |SUMMARY: |Test unit written' "${logs[@]}" | head -n 8
    fi
done
echo "time: $(( $(date +%s) - start )) s"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) in their own build directory and runs them,
# each until it has executed its inputs or its time has passed, then reports the
# executions and findings per target. A finding is an input that crashed, tripped a
# sanitizer, ran out of time or memory: its reproducer is kept and the script fails.
#
#   bench/fuzz.sh                    every target at once, 10^7 inputs or 30 minutes each
#   bench/fuzz.sh --smoke            every target for about a minute (what the test command runs)
#   bench/fuzz.sh --time 600 --runs 1000000 cmdline smbios
#   bench/fuzz.sh --workers 2 --time 150 restore   # two processes on the target
#   bench/fuzz.sh --workers 15 --inputs 10000000 --minutes 30 cmdline restore   # a campaign
#
# Options: --smoke, --time SECONDS, --runs N (in all, shared by the workers), --workers W
# (processes per target, default 1; each its own seed, all growing the same corpus),
# --build DIR (default build-fuzz, or $RZK_FUZZ_BUILD_DIR).
# A campaign (--inputs N and/or --minutes M, the same limits as --runs and --time) runs
# the targets one after another, each with all W workers until N inputs in all or M
# minutes, and after each one measures the line coverage of the program its grown corpus
# and seeds reach (llvm-cov, a coverage build in DIR-cov; --coverage adds that to the
# other modes, --no-coverage leaves it out).
# Targets: cmdline restore smbios e820 format tail stdio.
# The corpus each target grows is kept in DIR/fuzz/corpus-TARGET and seeds the next run;
# findings go to DIR/fuzz/findings-TARGET. A finding's reproducer belongs in
# tests/fuzz/regress/TARGET/ (replayed by the ctest fuzz_regressions).
# Without clang++ and libFuzzer the script says so and ends with status 0, except under CI.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(cmdline restore smbios e820 format tail stdio)
# The targets' scratch files (the harness's directory, the stdio target's reference
# files) on a RAM file system where there is one: on a disk, creating and removing them
# for every input leaves the workers waiting on the file system half of the time.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
seconds=1800
runs=10000000
workers=1
campaign=
coverage=
build=${RZK_FUZZ_BUILD_DIR:-build-fuzz}
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) seconds=60; shift ;;
    --time) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --inputs) runs=$2; campaign=1; shift 2 ;;
    --minutes) seconds=$(($2 * 60)); campaign=1; shift 2 ;;
    --coverage) coverage=1; shift ;;
    --no-coverage) coverage=0; shift ;;
    --workers) workers=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,25p' "$0"; exit 0 ;;
    cmdline|restore|smbios|e820|format|tail|stdio) targets+=("$1"); shift ;;
    *) echo "fuzz.sh: unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
[ -n "$coverage" ] || coverage=${campaign:-0}

# Longest input per target: a DOS command tail is 126 characters; the largest seed table
# (Hyper-V) is 17 KB; an E820 input holds 64 entries of 21 bytes.
declare -A max_len=([cmdline]=300 [restore]=4096 [smbios]=20000 [e820]=1400 [format]=1024 [tail]=160
                    [stdio]=2048)
declare -A dict=([cmdline]=tests/fuzz/cmdline.dict [restore]=tests/fuzz/restore.dict [smbios]=tests/fuzz/smbios.dict)

skip() {
  if [ -n "${CI:-}" ]; then
    echo "fuzz.sh: $1 (CI must have it: .ci/run installs clang-14 and libclang-rt-14-dev)" >&2
    exit 1
  fi
  echo "fuzz.sh: skipped: $1 (Debian packages clang-14 and libclang-rt-14-dev)"
  exit 0
}

cxx=$(command -v clang++ || command -v clang++-14 || true)
cc=$(command -v clang || command -v clang-14 || true)
[ -n "$cxx" ] && [ -n "$cc" ] || skip "clang++ not found"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' > "$probe/p.cpp"
"$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null || skip "clang++ cannot link libFuzzer"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRZK_DOS=OFF -DRZK_FUZZ=ON \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
echo "fuzz.sh: building ${targets[*]} in $build"
cmake --build "$build" --target $(printf 'rzk-fuzz-%s ' "${targets[@]}") >/dev/null
echo "fuzz.sh: running ${#targets[@]} target(s) for up to $seconds s each"

work="$build/fuzz"

# Starts W workers on each target given, waits for them all.
run_targets() {
  declare -A target_of=() left=()
  local t w t0 done_pid
  for t in "$@"; do
    mkdir -p "$work/corpus-$t" "$work/findings-$t"
    rm -f "$work/findings-$t"/* "$work/log-$t".*txt    # reported by the run that found them
    left[$t]=$workers
    for ((w = 1; w <= workers; w++)); do
      opts=(-runs=$(( (runs + workers - 1) / workers )) -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
            -max_len="${max_len[$t]}" -close_fd_mask=3 -print_final_stats=1 -seed="$w"
            -artifact_prefix="$work/findings-$t/")
      [ -n "${dict[$t]:-}" ] && opts+=(-dict="${dict[$t]}")
      "$work/rzk-fuzz-$t" "${opts[@]}" "$work/corpus-$t" "tests/fuzz/corpus/$t" > "$work/log-$t.$w.txt" 2>&1 &
      target_of[$!]=$t
    done
  done
  # A line as each target's last worker ends, so a long run is never silent for long.
  t0=$(date +%s)
  while [ ${#target_of[@]} -gt 0 ]; do
    done_pid=
    wait -n -p done_pid "${!target_of[@]}" || true
    [ -n "$done_pid" ] || break
    t=${target_of[$done_pid]}
    unset "target_of[$done_pid]"
    left[$t]=$((left[$t] - 1))
    if [ "${left[$t]}" -eq 0 ]; then echo "fuzz.sh: $t finished after $(($(date +%s) - t0)) s"; fi
  done
}

# The lines of the program a target's grown corpus and its seeds run, replayed by
# rzk-fuzz-replay in a coverage build: "covered of lines (percent)".
cov_build="$build-cov"
declare -A cov_files=(
  [tail]="src/platform/dos/args.cpp"
  [stdio]="src/platform/dos/stdio.cpp"
)
program_files="src/rz-k.cpp src/work.cpp src/objfrm.cpp src/function/function.cpp src/obj/o_smbios/o_smbios.cpp
               src/platform/conio.cpp src/platform/dos/format.cpp src/platform/dos/scan.cpp"
coverage_of() {
  local t=$1 dir="$cov_build/replay-$t"
  rm -rf "$dir" && mkdir -p "$dir/grown" "$dir/seeds"
  ln -s "$(realpath "$work/corpus-$t")" "$dir/grown/$t"
  ln -s "$(realpath "tests/fuzz/corpus/$t")" "$dir/seeds/$t"
  LLVM_PROFILE_FILE="$dir/%p.profraw" "$cov_build/tests/fuzz/rzk-fuzz-replay" "$dir/grown" "$dir/seeds" \
    > "$dir/replay.txt" 2>&1 || { echo "(the replay failed: $dir/replay.txt)"; return; }
  "$profdata" merge -sparse "$dir"/*.profraw -o "$dir/profdata"
  local f files=()
  for f in ${cov_files[$t]:-$program_files}; do files+=("$PWD/$f"); done
  "$llvm_cov" report "$cov_build/tests/fuzz/rzk-fuzz-replay" -instr-profile="$dir/profdata" "${files[@]}" |
    awk '/^Filename/ { for (i = 1; i <= NF && !col; i++) { ++k; if ($i == "Missed") i++; else if ($i == "Lines") col = k } }
         /^TOTAL/ { n = $(col); m = $(col + 1); printf "%d of %d (%.1f %%)\n", n - m, n, n ? 100 * (n - m) / n : 0 }'
}
llvm_cov=$(command -v llvm-cov || command -v llvm-cov-14 || true)
profdata=$(command -v llvm-profdata || command -v llvm-profdata-14 || true)
if [ "$coverage" = 1 ] && { [ -z "$llvm_cov" ] || [ -z "$profdata" ]; }; then
  echo "fuzz.sh: no coverage: llvm-cov or llvm-profdata not found (Debian package llvm-14)"
  coverage=0
fi
if [ "$coverage" = 1 ]; then
  echo "fuzz.sh: coverage build in $cov_build"
  cmake -S . -B "$cov_build" -G Ninja -DRZK_DOS=OFF -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
        "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate" >/dev/null
  cmake --build "$cov_build" --target rzk-fuzz-replay >/dev/null
fi

declare -A cov_line=()
if [ -n "$campaign" ]; then
  for t in "${targets[@]}"; do
    echo "fuzz.sh: campaign of $t: $workers workers, up to $runs inputs or $seconds s"
    run_targets "$t"
    [ "$coverage" = 1 ] && cov_line[$t]=$(coverage_of "$t")
  done
else
  run_targets "${targets[@]}"
  if [ "$coverage" = 1 ]; then for t in "${targets[@]}"; do cov_line[$t]=$(coverage_of "$t"); done; fi
fi

status=0
printf '%-8s %8s %12s %8s %10s %14s %9s  %s\n' target workers inputs seconds inputs/s "inputs/s/core" findings \
       "$([ "$coverage" = 1 ] && echo "lines of the program run")"
for t in "${targets[@]}"; do
  execs=0 took=0 broken=0
  for ((w = 1; w <= workers; w++)); do
    log="$work/log-$t.$w.txt"
    e=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    s=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    [ -n "$e" ] || broken=1
    execs=$((execs + ${e:-0}))
    [ "${s:-0}" -gt "$took" ] && took=${s:-0}
  done
  findings=$(find "$work/findings-$t" -type f | wc -l)
  rate=$(( took > 0 ? execs / took : 0 ))
  printf '%-8s %8s %12s %8s %10s %14s %9s  %s\n' "$t" "$workers" "$execs" "$took" "$rate" "$(( rate / workers ))" \
         "$findings" "${cov_line[$t]:-}"
  if [ "$findings" -ne 0 ] || [ "$broken" -ne 0 ]; then
    status=1
    find "$work/findings-$t" -type f -printf '  finding: %p\n'
    grep -h -m1 -E 'ERROR|rzk-fuzz:|deadly signal' "$work/log-$t".*.txt | sed 's/^/  /' || echo "  see $work/log-$t.*.txt"
  fi
done
exit $status

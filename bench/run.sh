#!/usr/bin/env bash
# run.sh - builds RZ-K.COM, the reference loops (REF.COM) and the benchmark driver, then
# prints the benchmark table: guest instructions per element under QEMU's icount, the
# ratio to the reference loop, KVM speeds where /dev/kvm works, size and memory.
#
#   bench/run.sh [--quick] [--no-kvm] [--no-sim] [-- driver options]
#
# Full mode boots every icount job twice and fails when a count does not repeat; it also
# times the simulated-PC suite (--no-sim leaves that out) and, where /dev/kvm can be
# used, runs the KVM part (--no-kvm leaves it out).
# --quick: small sizes and one boot per job, a few seconds (tools/test-all runs it so
# the benchmarks do not rot). It fails only on a broken benchmark, never on a time.
# RZK_BUILD_DIR names the build folder (default build/; a relative one is taken from the
# current folder).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RZK_BUILD_DIR:-$root/build}"
# absolute, since some runs below start from a scratch folder
[[ "$build" = /* ]] || build="$PWD/$build"
quick=0
sim=1
driver_args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick) quick=1; driver_args+=(--quick --repeat 1 --no-kvm) ;;
    --no-kvm) driver_args+=(--no-kvm) ;;
    --no-sim) sim=0 ;;
    --) shift; driver_args+=("$@"); break ;;
    *) echo "usage: bench/run.sh [--quick] [--no-kvm] [--no-sim] [-- driver options]" >&2; exit 2 ;;
  esac
  shift
done

if [[ ! -f "$build/CMakeCache.txt" ]] || ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  fresh=()
  [[ -f "$build/CMakeCache.txt" ]] && fresh=(--fresh)    # another generator made it
  cmake "${fresh[@]}" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build" --target rzk_com rzk_qemu_rig >&2

out="$build/bench"
mkdir -p "$out"
nasm -f bin -o "$out/REF.COM" -l "$out/ref.lst" "$root/bench/ref.asm"
# the driver (and in it the host's copy and compare, at -O2), rebuilt when out of date
rig="$build/tests/qemu/librzk_qemu_rig.a"
if [[ ! -x "$out/rzk-bench" || "$root/bench/bench.cpp" -nt "$out/rzk-bench" || "$rig" -nt "$out/rzk-bench" ||
      "$root/tests/qemu/qemu_rig.h" -nt "$out/rzk-bench" || "$root/tests/common/outcome.h" -nt "$out/rzk-bench" ]]; then
  g++ -std=c++17 -O2 -Wall -Wextra -I "$root/tests/qemu" -I "$root/tests/common" -I "$root/src" \
    -o "$out/rzk-bench" "$root/bench/bench.cpp" "$rig"
fi

sim_seconds=()
if [[ $quick -eq 0 && $sim -eq 1 ]]; then
  # The simulated-PC suite (every case of rzk-sim-tests, one process), wall time.
  cmake --build "$build" --target rzk-sim-tests >&2
  t0=$(date +%s%N)
  if ! "$build/tests/sim/rzk-sim-tests" >/dev/null 2>&1; then
    echo "bench/run.sh: the simulated-PC suite failed (its time is still shown)" >&2
  fi
  t1=$(date +%s%N)
  sim_seconds=(--sim-seconds "$(( (t1 - t0) / 1000000000 )).$(( (t1 - t0) / 100000000 % 10 ))")
fi

if [[ $sim -eq 1 ]]; then
  # A run that waits for a stop key with none left ends by itself: the aging test without
  # a key script (status 3), and a batch rehearsed whole (every example's lines of
  # SAVEREST.BAT on one machine, a child process a line).
  cmake --build "$build" --target rz-k-sim >&2
  rehearsal=$(mktemp -d)  # what the batch writes stays in its folder: a scratch copy
  cp "$root/doc/examples/SAVEREST.BAT" "$rehearsal/"
  for what in "-- /A 100000|3" "--memory=32 --batch SAVEREST.BAT|0"; do
    run=${what%|*}
    t0=$(date +%s%N)
    # shellcheck disable=SC2086
    (cd "$rehearsal" && "$build/rz-k-sim" --quiet $run >/dev/null 2>&1) && st=0 || st=$?
    t1=$(date +%s%N)
    printf 'rz-k-sim %s: status %d (must be %s) after %d.%03d s\n' "$run" "$st" "${what#*|}" \
      $(( (t1 - t0) / 1000000000 )) $(( (t1 - t0) / 1000000 % 1000 ))
    [[ "$st" = "${what#*|}" ]] || { echo "bench/run.sh: rz-k-sim $run ended with $st" >&2; exit 1; }
  done
  rm -rf "$rehearsal"
fi

# tools/rzk-records: import into SQLite and report, 10^6 records (--quick: 20,000)
python3 "$root/bench/records.py" --records "$([[ $quick -eq 1 ]] && echo 20000 || echo 1000000)"
echo

table="$root/tests/sim/data/corpus/sidero-SuperMicro-Dual-Xeon.dumpbin"
# the map names the functions of RZ-K.COM for the memory test's split by element
exec "$out/rzk-bench" --rzk "$build/RZ-K.COM" --ref "$out/REF.COM" --smbios-table "$table" \
  --rzk-map "$build/src/platform/dos/RZ-K.map" "${sim_seconds[@]}" "${driver_args[@]}"

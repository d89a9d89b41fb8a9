#!/bin/sh
# run_smoke_qemu.sh RUNNER SMOKE.COM [RUNNER OPTIONS...] - runs the runtime smoke program
# under QEMU with the DOS stand-in (whose small RAM disk lets it fill the disk too).
# Exits 0 when every check passed and the errorlevel came back as 7.
set -u
runner=$1
com=$2
shift 2
out=$("$runner" -m 64 --program "$com" "$@" -- a '"b c"' diskfull 2>&1)
status=$?
out=$(printf '%s\n' "$out" | tr -d '\r')      # the serial report ends lines in CR LF
printf '%s\n' "$out"
[ $status -eq 7 ] || { echo "runner status $status, not errorlevel 7"; exit 1; }
for want in 'argv[2]=[b c]' 'failures=0' 'errorlevel 7'; do
  printf '%s\n' "$out" | grep -qxF "$want" || { echo "missing: $want"; exit 1; }
done

# Program order on the screen: stdout (a device here) and direct console writes.
out=$("$runner" -m 64 --program "$com" "$@" -- order 2>&1 | tr -d '\r')
rows=$(printf '%s\n' "$out" | grep '^|' | head -3 | sed 's/ *$//' | tr '\n' '/')
[ "$rows" = "|first: standard output/|second: console/|third: standard output/" ] ||
  { echo "screen order wrong: $rows"; exit 1; }

# Calls between the code segments nested past the return stack: a hard stop with its
# message and errorlevel 255, nothing printed after it.
out=$("$runner" -m 64 --program "$com" "$@" -- deep 2>&1 | tr -d '\r')
printf '%s\n' "$out" | grep -qF 'RZ-K: calls between its code segments nested too deep' ||
  { echo "no message for calls nested too deep"; exit 1; }
printf '%s\n' "$out" | grep -qxF 'errorlevel 255' || { echo "calls nested too deep: not errorlevel 255"; exit 1; }
printf '%s\n' "$out" | grep -qF 'deep:' && { echo "calls nested too deep returned"; exit 1; }
exit 0

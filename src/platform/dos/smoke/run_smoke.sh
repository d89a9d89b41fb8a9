#!/bin/sh
# run_smoke.sh DOSBOX SMOKE.COM - runs the runtime smoke program in DOSBox from a batch
# file: arguments with quotes, stdout redirected to a file, the errorlevel seen by
# IF ERRORLEVEL. Exits 0 when the redirected output is what the program must print.
set -u
dosbox=$1
com=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$com" "$dir/SMOKE.COM"
printf '%s\r\n' \
  '@echo off' \
  'SMOKE.COM a "b c" "" d"e f"g > OUT.TXT' \
  'IF ERRORLEVEL 8 GOTO bad' \
  'IF ERRORLEVEL 7 GOTO good' \
  ':bad' \
  'echo BAD> RESULT.TXT' \
  'GOTO end' \
  ':good' \
  'echo GOOD> RESULT.TXT' \
  ':end' \
  'exit' > "$dir/RUN.BAT"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 30 "$dosbox" -noconsole \
  -c "mount c \"$dir\"" -c "c:" -c "RUN.BAT" >/dev/null 2>&1
status=0
out=$(ls "$dir" | grep -i '^out.txt$') || { echo "no OUT.TXT"; exit 1; }
result=$(ls "$dir" | grep -i '^result.txt$') || { echo "no RESULT.TXT"; exit 1; }
cat "$dir/$out"
tr -d '\r' < "$dir/$out" > "$dir/out.lf"
for want in 'argc=5' 'argv[0]=[RZ-K]' 'argv[1]=[a]' 'argv[2]=[b c]' 'argv[3]=[]' 'argv[4]=[de fg]' \
            'format [   B8000:  |07 |  2.2|99.951172%|-123456]' 'failures=0' ; do
  grep -qxF "$want" "$dir/out.lf" || { echo "missing: $want"; status=1; }
done
[ "$(tail -n 2 "$dir/out.lf" | tr '\n' ' ')" = "destructor 2 destructor 1 " ] || { echo "destructors not last, in reverse"; status=1; }
grep -q "$(printf 'failures=0\r')" "$dir/$out" || { echo "stdout lines do not end in CR LF"; status=1; }
grep -q GOOD "$dir/$result" || { echo "errorlevel 7 not seen by IF ERRORLEVEL"; status=1; }
exit $status

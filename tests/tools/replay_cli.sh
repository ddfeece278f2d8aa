#!/usr/bin/env bash
# The replay's command lines as a player or a tool uses them: pullsim --record writes a pull,
# fullpull --headless --replay plays it to the distance pullsim reported, --export-telemetry
# writes its CSV, and files that are not replays give one line naming them and exit code 2.
set -euo pipefail
pullsim=$1 fullpull=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
fail() { echo "FAIL: $*" >&2; exit 1; }

report=$("$pullsim" --vehicle IH1066 --seed 5 --json --record "$out/pull.fpreplay")
pulled=$(sed -n 's/.*"distance_ft": \([0-9.]*\).*/\1/p' <<<"$report" | head -1)
line=$("$fullpull" --headless --replay "$out/pull.fpreplay" --data-dir "$out/data")
[[ "$line" =~ ^replay\ finished:\ ([0-9]+\.[0-9])\ ft$ ]] || fail "unexpected line: $line"
awk -v a="${BASH_REMATCH[1]}" -v b="$pulled" 'BEGIN { d = a - b; exit !(d <= 0.1 && d >= -0.1) }' ||
  fail "replayed ${BASH_REMATCH[1]} ft, pulled $pulled ft"

"$fullpull" --replay "$out/pull.fpreplay" --export-telemetry "$out/pull.csv" >/dev/null
head -1 "$out/pull.csv" | grep -q '^t_s,distance_ft,speed_mph,rpm,' || fail "CSV header"
[[ $(wc -l <"$out/pull.csv") -gt 100 ]] || fail "CSV rows"

expect_refused() {  # FILE WORDS
  local file=$1 words=$2 err rc=0
  err=$("$fullpull" --headless --replay "$file" --data-dir "$out/data" 2>&1 >/dev/null) || rc=$?
  [[ $rc -eq 2 ]] || fail "$file: exit code $rc, not 2"
  [[ $(wc -l <<<"$err") -eq 1 ]] || fail "$file: more than one line: $err"
  [[ "$err" == "$file: "*"$words"* ]] || fail "$file: $err"
}
head -c 200 "$out/pull.fpreplay" >"$out/cut.fpreplay"
expect_refused "$out/cut.fpreplay" "cut short"
printf 'FPRY\x07\x00\x00\x00\x00\x00\x00\x00' >"$out/future.fpreplay"
expect_refused "$out/future.fpreplay" "format version 7"
echo "a,b,c" >"$out/not.fpreplay"
expect_refused "$out/not.fpreplay" "not a Full Pull replay"
expect_refused "$out/missing.fpreplay" "no such file"
echo "replay command lines: ok"

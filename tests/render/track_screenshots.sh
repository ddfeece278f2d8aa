#!/usr/bin/env bash
# Starts pulls straight from the command line on every track (by day, by night and in the
# indoor arena) under one Xvfb with Mesa's software OpenGL, writes a screenshot of the arena
# camera's view of each, and checks that each shows a picture with contrast. Then measures
# the draw calls of every track at each graphics quality and fails above 300.
#   track_screenshots.sh GAME CHECKER OUT_DIR
#   track_screenshots.sh --list        the shots' names
# With ONLY="SHOT ..." in the environment only those shots are taken (CTest runs one a test).
set -euo pipefail
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 LIBGL_ALWAYS_SOFTWARE=1
export ALSOFT_DRIVERS=null

# name|options. The two top levels use classes that always pull outdoors, so the outdoor
# stadiums come up whatever the indoor draw says.
shots=(
  "county_day|--pull IH1066 --level County"
  "county_night|--pull IH1066 --level County --night"
  "state_day|--pull PS_Xtreme --level State"
  "state_night|--pull PS_Xtreme --level State --night"
  "national_day|--pull KenworthK100 --level National"
  "national_night|--pull KenworthK100 --level National --night"
  "grand_national_day|--pull DodgeRam --level \"Grand National\""
  "grand_national_night|--pull DodgeRam --level \"Grand National\" --night"
  "indoor|--pull UM_v8 --level National --indoor"
  "county_chase|--pull IH1066 --level County --camera 1"
  "indoor_chase|--pull JD7280 --level \"Grand National\" --indoor --camera 1"
  "county_bleachers|--pull IH1066 --level County --camera 9"
  "grand_national_bleachers|--pull DodgeRam --level \"Grand National\" --camera 9"
)
for quality in 0 1 2; do
  shots+=("county_q$quality|--pull IH1066 --level County --quality $quality")
  shots+=("state_q$quality|--pull PS_Xtreme --level State --quality $quality")
  shots+=("national_q$quality|--pull KenworthK100 --level National --quality $quality")
  shots+=("grand_national_q$quality|--pull DodgeRam --level \"Grand National\" --quality $quality")
  shots+=("indoor_q$quality|--pull UM_v8 --level National --indoor --quality $quality")
done

if [ "${1:-}" = --list ]; then
  for shot in "${shots[@]}"; do echo "${shot%%|*}"; done
  exit 0
fi
game=$1
checker=$2
out=$3
if [ -n "${ONLY:-}" ]; then
  chosen=()
  for shot in "${shots[@]}"; do
    case " $ONLY " in *" ${shot%%|*} "*) chosen+=("$shot") ;; esac
  done
  shots=("${chosen[@]}")
else
  rm -rf "$out"
fi
mkdir -p "$out"

# shellcheck disable=SC2016  # the inner script expands its own arguments
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  game=$1 out=$2
  shift 2
  for shot in "$@"; do
    name=${shot%%|*}
    eval "set -- ${shot#*|}"
    quality=(--quality 2)
    case " $* " in *" --quality "*) quality=() ;; esac
    "$game" "$@" "${quality[@]}" --frames 10 --seed 7 --data-dir "$out/data-$name" \
      --screenshot "$out/$name.png" > "$out/$name.log" 2>&1 || echo "$name: the game failed" >&2
    set --
  done' run-shots "$game" "$out" "${shots[@]}"

status=0
for shot in "${shots[@]}"; do
  name=${shot%%|*}
  max_dark=0.45
  case $name in *night*) max_dark=0.8 ;; esac
  "$checker" "$out/$name.png" --size 1280x720 --max-dark "$max_dark" --min-contrast 40 || status=1
  calls=$(sed -n 's/.*render: \([0-9]*\) draw calls.*/\1/p' "$out/$name.log" | tail -1)
  track=$(sed -n 's/.*direct pull: [^ ]* ([^)]*) at \(.*\)/\1/p' "$out/$name.log" | tail -1)
  echo "$name: ${calls:-?} draw calls ($track)"
  if [ -z "$calls" ] || [ "$calls" -ge 300 ]; then
    echo "  the frame's draw calls are missing or over 300" >&2
    status=1
  fi
done
exit $status

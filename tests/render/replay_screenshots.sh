#!/usr/bin/env bash
# Records a pull with pullsim, then shows it in the replay viewer (15 s in, from the vehicle's
# second camera) and with the telemetry open (10 s in), under Xvfb with Mesa's
# software OpenGL, and checks that each picture shows something with contrast.
#   replay_screenshots.sh PULLSIM GAME CHECKER OUT_DIR [WxH]
set -euo pipefail
pullsim=$1 game=$2 checker=$3 out=$4 size=${5:-640x360}
rm -rf "$out" && mkdir -p "$out"
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 LIBGL_ALWAYS_SOFTWARE=1
export ALSOFT_DRIVERS=null

"$pullsim" --vehicle IH1066 --seed 3 --record "$out/pull.fpreplay" >/dev/null 2>&1
# 15 s into the pull (three jumps of 5 s), paused there, from the vehicle's second camera.
cat >"$out/viewer.script" <<'SCRIPT'
0.10 key PageDown down
0.15 key PageDown up
0.20 key PageDown down
0.25 key PageDown up
0.30 key PageDown down
0.35 key PageDown up
0.40 key Space down
0.45 key Space up
0.50 key C down
0.55 key C up
SCRIPT
cat >"$out/telemetry.script" <<'SCRIPT'
0.10 key PageDown down
0.15 key PageDown up
0.20 key PageDown down
0.25 key PageDown up
0.30 key Space down
0.35 key Space up
0.40 click ReplayTelemetry
SCRIPT
status=0
for shot in viewer:30 telemetry:24; do
  name=${shot%%:*} frames=${shot##*:}
  xvfb-run -a -s "-screen 0 1920x1080x24" "$game" --replay "$out/pull.fpreplay" \
    --data-dir "$out/data_$name" --seed 1 --window "$size" --frames "$frames" \
    --script "$out/$name.script" --screenshot "$out/$name.png" >"$out/$name.log" 2>&1 || {
    echo "FAIL: $name did not run (see $out/$name.log)" >&2
    status=1
    continue
  }
  "$checker" "$out/$name.png" --size "$size" --max-dark 0.6 --min-contrast 40 || status=1
done
exit $status

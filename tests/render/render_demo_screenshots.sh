#!/usr/bin/env bash
# Starts the game on the renderer's demo scene by day, by night and at the
# lowest quality, under one Xvfb with Mesa's software OpenGL, writes a
# screenshot of each after a few frames, and checks that each shows a picture
# with contrast and that the frame stayed within the draw-call budget.
#   render_demo_screenshots.sh GAME CHECKER OUT_DIR
#   render_demo_screenshots.sh --list  the scenes' names
# With ONLY="SCENE ..." in the environment only those scenes are taken (CTest runs one a test).
set -euo pipefail
scenes="RenderDemo RenderDemoNight RenderDemoQuality0"
if [ "${1:-}" = --list ]; then
  echo "$scenes"
  exit 0
fi
game=$1
checker=$2
out=$3
if [ -n "${ONLY:-}" ]; then
  scenes=$ONLY
else
  rm -rf "$out"
fi
mkdir -p "$out"
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 LIBGL_ALWAYS_SOFTWARE=1
export ALSOFT_DRIVERS=null
# shellcheck disable=SC2016  # the inner script expands its own arguments
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  game=$1 out=$2
  shift 2
  for scene in "$@"; do
    "$game" --scene "$scene" --frames 4 --seed 1 --data-dir "$out/data-$scene" \
      --screenshot "$out/$scene.png" > "$out/$scene.log" 2>&1
  done' run-scenes "$game" "$out" $scenes
status=0
for scene in $scenes; do
  max_dark=0.35
  [ "$scene" = RenderDemoNight ] && max_dark=0.75
  "$checker" "$out/$scene.png" --size 1280x720 --max-dark "$max_dark" --min-contrast 40 || status=1
  calls=$(sed -n 's/.*render: \([0-9]*\) draw calls.*/\1/p' "$out/$scene.log" | tail -1)
  echo "$scene: ${calls:-?} draw calls"
  if [ -z "$calls" ] || [ "$calls" -ge 300 ]; then
    echo "  the frame's draw calls are missing or over 300" >&2
    status=1
  fi
done
exit $status

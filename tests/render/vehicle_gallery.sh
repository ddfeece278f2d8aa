#!/usr/bin/env bash
# Photographs the vehicle models: every class side by side in the gallery,
# then each class folder's vehicles in a row, under one Xvfb with Mesa's
# software OpenGL; checks that each picture shows something with contrast and
# that a whole class row stays within the frame's draw-call budget.
#   vehicle_gallery.sh GAME CHECKER OUT_DIR [FRAMES]
#   vehicle_gallery.sh --list          the scenes' names
# With ONLY="SCENE ..." in the environment only those scenes are taken (CTest runs one a test).
set -euo pipefail
scenes="VehicleGallery"
for folder in work_stock_truck super_stock_truck twd_truck super_mod_fwd_truck super_semi \
  super_farm pro_stock super_stock limited_modified mini_modified unlimited_modified garden; do
  scenes="$scenes VehicleGallery_$folder"
done
if [ "${1:-}" = --list ]; then
  echo "$scenes"
  exit 0
fi
game=$1
checker=$2
out=$3
frames=${4:-6}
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
  game=$1 out=$2 frames=$3
  shift 3
  for scene in "$@"; do
    "$game" --scene "$scene" --frames "$frames" --seed 1 --data-dir "$out/data-$scene" \
      --screenshot "$out/$scene.png" > "$out/$scene.log" 2>&1 || echo "$scene: the game failed" >&2
  done' run-scenes "$game" "$out" "$frames" $scenes
status=0
for scene in $scenes; do
  "$checker" "$out/$scene.png" --size 1280x720 --max-dark 0.5 --min-contrast 40 || status=1
  calls=$(sed -n 's/.*render: \([0-9]*\) draw calls.*/\1/p' "$out/$scene.log" | tail -1)
  echo "$scene: ${calls:-?} draw calls"
  if [ -z "$calls" ]; then
    echo "  no draw-call count in the log" >&2
    status=1
  elif [ "$scene" != VehicleGallery ] && [ "$calls" -ge 300 ]; then
    echo "  a class row should stay under 300 draw calls" >&2
    status=1
  fi
done
exit $status

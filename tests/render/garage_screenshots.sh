#!/usr/bin/env bash
# Pictures of the garage's screens as a player reaches them, by scripted clicks, at a 16:9
# laptop size and a wide phone size, under Xvfb with Mesa's software OpenGL: the main menu, a
# class tab with its vehicles, the selected vehicle with the upgrade panel, the level screen,
# the options and the loading screen. Each picture is checked for contrast; the pictures stay
# in OUT_DIR to be looked at.
#   garage_screenshots.sh GAME CHECKER OUT_DIR [SIZE ...]      SIZE like 1280x720 (default: both)
#   garage_screenshots.sh --list                               the shots' names
# With ONLY="SHOT ..." in the environment only those shots are taken (CTest runs one a test).
set -euo pipefail
all_shots="main class_tab upgrades levels options loading"
if [ "${1:-}" = --list ]; then
  echo "$all_shots"
  exit 0
fi
game=$1
checker=$2
out=$3
shift 3
sizes=${*:-1280x720 2340x1080}
shots=${ONLY:-$all_shots}
[ -z "${ONLY:-}" ] && rm -rf "$out"
mkdir -p "$out"
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 LIBGL_ALWAYS_SOFTWARE=1
export ALSOFT_DRIVERS=null

# Scripts of clicks, one a line: "TIME click OBJECT". A new player buys a Garden tractor first
# where a screen needs an owned vehicle.
# Clicks are 0.6 s apart: a click on a tab that the previous click brings up must come a frame
# later, however slowly the software renderer draws.
buy='0.3 click PlayButton
0.9 click TractorsToggle
1.5 click GardenToggle
2.1 click VehicleButton_garden_blue
2.7 click BuyButton'
cat > "$out/main.txt" <<EOF
0.1 axis Throttle 0
EOF
cat > "$out/class_tab.txt" <<EOF
0.3 click PlayButton
0.9 click TractorsToggle
1.5 click SuperFarmToggle
EOF
cat > "$out/upgrades.txt" <<EOF
$buy
3.3 click UpgradesButton
3.9 click engine_button_1
4.2 click engine_button_1
4.5 click fi_button_1
4.8 click other_button_3
EOF
cat > "$out/levels.txt" <<EOF
$buy
3.3 click GoPullingButton
EOF
cat > "$out/options.txt" <<EOF
0.2 click OptionsButton
EOF
cat > "$out/loading.txt" <<EOF
$buy
3.3 click GoPullingButton
3.9 click CountyButton
EOF

status=0
for size in $sizes; do
  w=${size%x*}
  h=${size#*x}
  window="--window $size"
  for shot in $shots; do
    [ "$shot" = loading ] && continue
    # Every shot starts a new career: a folder left by an earlier run would already own the
    # tractor and its upgrades.
    rm -rf "$out/data-$shot-$size"
    xvfb-run -a -s "-screen 0 ${w}x${h}x24" "$game" $window --frames 170 --seed 1 \
      --data-dir "$out/data-$shot-$size" --script "$out/$shot.txt" \
      --screenshot "$out/$shot-$size.png" > "$out/$shot-$size.log" 2>&1 || status=1
    "$checker" "$out/$shot-$size.png" --size "$size" --max-dark 0.6 --min-contrast 40 || status=1
  done
  case " $shots " in *" loading "*) ;; *) continue ;; esac
  # The loading screen is up for two frames before the track scene replaces the garage, and
  # frames are paced to the clock, so the click lands on a frame that varies a little from run
  # to run: close in on the last garage frame from both sides.
  found=""
  lo=5 hi=200
  tries=0
  while [ -z "$found" ] && [ $tries -lt 16 ]; do
    tries=$((tries + 1))
    # Halve the range; once it is closed, try either side of the last garage frame again.
    if [ $((hi - lo)) -gt 1 ]; then
      frames=$(((lo + hi) / 2))
    else
      frames=$((lo + tries % 3))
    fi
    log="$out/loading-$size.log"
    rm -rf "$out/data-loading-$size-$frames"
    xvfb-run -a -s "-screen 0 ${w}x${h}x24" "$game" $window --frames "$frames" --seed 1 \
      --data-dir "$out/data-loading-$size-$frames" --script "$out/loading.txt" \
      --screenshot "$out/loading-$size.png" > "$log" 2>&1 || true
    if grep -q "scene 'Track2' loaded" "$log"; then
      [ "$frames" -lt "$hi" ] && hi=$frames
      continue
    fi
    # The loading screen covers the garage with one dark shade: low brightness, little spread.
    stats=$({ "$checker" "$out/loading-$size.png" --size "$size" --max-dark 1 --min-contrast 0 ||
      true; } | sed -n 's/.*mean luma \([0-9]*\).*spread \([0-9]*\).*/\1 \2/p')
    read -r mean spread <<< "${stats:-255 255}"
    if [ "$mean" -lt 40 ] && [ "$spread" -lt 28 ]; then
      found=$frames
    elif [ "$frames" -gt "$lo" ] && [ "$frames" -lt "$hi" ]; then
      lo=$frames
    fi
  done
  if [ -n "$found" ]; then
    echo "loading-$size: the loading screen at frame $found"
  else
    echo "loading-$size: no frame caught the loading screen (the load is too quick to see)"
  fi
done
exit $status

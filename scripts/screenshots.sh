#!/usr/bin/env bash
# Makes the README's pictures from the game itself: each is one run of the game under Xvfb
# with Mesa's software OpenGL, a fixed seed and a fixed number of fixed-length frames, so a
# run on any machine shows the same moment. The pictures are drawn at 960x540 and reduced
# to a palette of 192 colours (pngquant) to stay small enough to commit.
#   screenshots.sh GAME SHOTS OUT_DIR
# GAME is the fullpull executable, SHOTS the pull_screens_shots program (it stages the
# results card of a finished pull). pullsim, fullpull-server and the picture checker are taken
# from GAME's build folder for the replay, telemetry and leaderboard pictures.
set -euo pipefail
game=$1
shots=$2
out=$3
build=$(dirname "$game")
here=$(cd "$(dirname "$0")/.." && pwd)
size=960x540
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
for tool in xvfb-run pngquant; do
  command -v "$tool" > /dev/null || { echo "screenshots: $tool is missing (run scripts/setup-deps.sh)" >&2; exit 1; }
done
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 LIBGL_ALWAYS_SOFTWARE=1
export ALSOFT_DRIVERS=null

# Scripted clicks of a new player, one a line: "TIME click OBJECT", 0.6 s apart so that a
# tab brought up by one click is there for the next.
cat > "$work/garage.txt" <<'SCRIPT'
0.3 click PlayButton
0.9 click TractorsToggle
1.5 click SuperFarmToggle
2.1 click VehicleButton_IH1066
SCRIPT
cat > "$work/upgrades.txt" <<'SCRIPT'
0.3 click PlayButton
0.9 click TractorsToggle
1.5 click GardenToggle
2.1 click VehicleButton_garden_blue
2.7 click BuyButton
3.3 click UpgradesButton
3.9 click engine_button_1
4.2 click engine_button_1
4.5 click fi_button_1
4.8 click other_button_3
SCRIPT

# A new player's first pull: up to the pulling gear (four taps), full throttle, the clutch
# raised in two steps, seen mid-pull with the coach's prompt on the driving screen.
cat > "$work/driving.txt" <<'SCRIPT'
1.0 key E down
1.1 key E up
1.2 key E down
1.3 key E up
1.4 key E down
1.5 key E up
1.6 key E down
1.7 key E up
3.0 key W down
3.4 key C down
3.6 key C up
8.4 key C down
10.9 key C up
SCRIPT

# name|frames|program|options; the galleries are scenes of fullpull-showcase, not of the game.
pictures=(
  "driving|300|$game|--pull IH1066 --level County --camera 1 --script $work/driving.txt"
  "garage|150|$game|--script $work/garage.txt"
  "upgrades|170|$game|--script $work/upgrades.txt"
  "pull|40|$game|--pull PS_Xtreme --level County --camera 1"
  "modifieds|6|$build/fullpull-showcase|--scene VehicleGallery_unlimited_modified"
)
status=0
for picture in "${pictures[@]}"; do
  IFS='|' read -r name frames program options <<< "$picture"
  echo "screenshots: $name"
  # shellcheck disable=SC2086  # the options are words
  xvfb-run -a -s "-screen 0 1280x800x24" "$program" --window $size --frames "$frames" --seed 7 \
    --data-dir "$work/data-$name" --screenshot "$work/$name.png" $options \
    > "$work/$name.log" 2>&1 || { echo "screenshots: $name failed, see below" >&2; tail -5 "$work/$name.log" >&2; status=1; }
done
echo "screenshots: results"
PULL_SCREENS_OUT="$work" xvfb-run -a -s "-screen 0 1280x800x24" "$shots" \
  --gtest_filter='*ResultsScreen/1280x720' --gtest_brief=1 > "$work/results.log" 2>&1 ||
  { echo "screenshots: results failed" >&2; tail -5 "$work/results.log" >&2; status=1; }
[ -f "$work/results_1280x720.png" ] && mv "$work/results_1280x720.png" "$work/results.png"

echo "screenshots: replay and telemetry"
"$here/tests/render/replay_screenshots.sh" "$build/pullsim" "$game" \
  "$build/tests/render_screenshot_check" "$work/replay" 1280x720 > "$work/replay.log" 2>&1 ||
  { echo "screenshots: replay failed" >&2; tail -5 "$work/replay.log" >&2; status=1; }
[ -f "$work/replay/viewer.png" ] && mv "$work/replay/viewer.png" "$work/replay.png"
[ -f "$work/replay/telemetry.png" ] && mv "$work/replay/telemetry.png" "$work/telemetry.png"

echo "screenshots: leaderboard"
python3 "$here/tests/server/web_pages_in_chromium.py" --server "$build/fullpull-server" \
  --settings "$here/data/settings.toml" --out "$work/web" > "$work/web.log" 2>&1 ||
  { echo "screenshots: leaderboard failed" >&2; tail -5 "$work/web.log" >&2; status=1; }
[ -f "$work/web/leaderboard_desktop.png" ] && mv "$work/web/leaderboard_desktop.png" "$work/leaderboard.png"

for name in garage upgrades pull modifieds results driving replay telemetry leaderboard; do
  [ -f "$work/$name.png" ] || continue
  pngquant --force --speed 1 --strip --output "$out/$name.png" 192 "$work/$name.png"
  echo "  $out/$name.png: $(($(stat -c %s "$out/$name.png") / 1024)) KB"
done
exit $status

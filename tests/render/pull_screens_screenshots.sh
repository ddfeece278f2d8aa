#!/usr/bin/env bash
# Draws the three pull screens at 1280x720 and 2340x1080 under one Xvfb with
# Mesa's software OpenGL, keeps the PNGs in OUT_DIR, and checks each picture as a
# whole; the shots program checks the UI regions inside them.
#   pull_screens_screenshots.sh SHOTS CHECKER OUT_DIR
#   pull_screens_screenshots.sh --list  the screens' names
# With ONLY="SCREEN ..." in the environment only those screens are drawn (CTest runs one a
# test).
set -euo pipefail
screens="conditions driving results"
if [ "${1:-}" = --list ]; then
  echo "$screens"
  exit 0
fi
shots=$1
checker=$2
out=$3
filter=*
if [ -n "${ONLY:-}" ]; then
  screens=$ONLY
  filter=
  for screen in $screens; do
    case $screen in
      conditions) filter="$filter:*TrackConditionScreen*" ;;
      driving) filter="$filter:*DrivingScreen*" ;;
      results) filter="$filter:*ResultsScreen*" ;;
      *) echo "no pull screen named $screen" >&2; exit 2 ;;
    esac
  done
else
  rm -rf "$out"
fi
mkdir -p "$out"
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 LIBGL_ALWAYS_SOFTWARE=1
export ALSOFT_DRIVERS=null PULL_SCREENS_OUT="$out"
xvfb-run -a -s "-screen 0 2400x1200x24" "$shots" --gtest_brief=1 "--gtest_filter=${filter#:}"
status=0
for size in 1280x720 2340x1080; do
  for screen in $screens; do
    "$checker" "$out/${screen}_$size.png" --size "$size" --max-dark 0.6 --min-contrast 40 ||
      status=1
  done
done
exit $status

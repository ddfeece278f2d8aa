#!/usr/bin/env bash
# Installs the build into a fresh prefix and starts the installed game headless from the
# root folder, with no FULLPULL_CONTENT_DIR: it must find its data in PREFIX/share/fullpull
# and reach the garage without an error line.
#   installed_game.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null
test -f "$prefix/share/fullpull/settings.toml"
unset FULLPULL_CONTENT_DIR
cd /
"$prefix/bin/fullpull" --headless --frames 60 --seed 1 --data-dir "$prefix/player"
log="$prefix/player/fullpull.log"
grep -q "scene 'Garage' loaded" "$log" || { echo "the installed game never reached the garage" >&2; exit 1; }
if grep "^error" "$log"; then
  echo "the installed game logged errors" >&2
  exit 1
fi
# The tools are installed beside it.
"$prefix/bin/pullsim" --help > /dev/null
echo "installed game ran from $prefix"

#!/usr/bin/env bash
# Installs every Debian package the game, its tools and its tests need.
# Idempotent: packages already present are left alone, and `apt-get update`
# runs only when something has to be installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libimgui-dev fonts-dejavu-core libglm-dev
  libbullet-dev libopenal-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev
  libtomlplusplus-dev libstb-dev libcli11-dev libcpp-httplib-dev nlohmann-json3-dev libboost-dev
  libzstd-dev
  libhiredis-dev redis-server
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri pngquant
  chromium python3 openssl clang-format
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup-deps: these packages are missing and this user cannot install them:" >&2
  echo "  ${missing[*]}" >&2
  echo "Run as root, or with sudo:  sudo scripts/setup-deps.sh" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

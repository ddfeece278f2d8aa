#!/usr/bin/env bash
# Fails when a tracked C++ file differs from .clang-format; `make format` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null ||
  { echo "check-format: clang-format is missing (run scripts/setup-deps.sh)" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

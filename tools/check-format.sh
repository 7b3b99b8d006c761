#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || tools/install-deps.sh
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

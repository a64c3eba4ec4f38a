#!/usr/bin/env bash
# Fails when clang-format would change a C++ file of the repository (the
# style is .clang-format's; `cmake --build --preset dev --target format`
# rewrites them). Debian 12's clang-format is the one the tree is kept for.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh check
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "check-format: every C++ file as clang-format leaves it"

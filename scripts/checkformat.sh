#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the C and C++ sources are formatted as .clang-format says; names
# each file that is not. Usage: scripts/checkformat.sh [--fix] [file...]
#   (no files: every tracked source; --fix formats the files in place)
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = "--fix" ]; then
    fix=1
    shift
fi
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "checkformat: clang-format not found (scripts/setup.sh installs it)" >&2
    exit 2
fi

files=("$@")
if ((${#files[@]} == 0)); then
    mapfile -t files < <(git ls-files '*.h' '*.cpp' '*.c')
fi

if ((fix)); then
    "$format" -i --style=file "${files[@]}"
    exit 0
fi

bad=0
for f in "${files[@]}"; do
    if ! "$format" --style=file "$f" | cmp -s - "$f"; then
        echo "$f: not formatted (scripts/checkformat.sh --fix $f)"
        bad=1
    fi
done
if ((bad)); then
    echo "checkformat: some files are not formatted as .clang-format says" >&2
else
    echo "checkformat: every file is formatted"
fi
exit "$bad"

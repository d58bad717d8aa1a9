#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the walls between the layers on every quoted include line of the
# product's sources (the build enforces most of them through the targets'
# include folders; this names each crossing with its file and line):
#   core/       core/ and platform/
#   library/    library/, core/ and platform/
#   desktop/    desktop/, the library's public header, what core/ shares with
#               it (core/qmitables.h, core/sendabletext.h) and platform/
#   platform/   platform/; only platform/ui/ includes platform/ui/
#   platform/sim/ is included only by tests, benchmarks and the program's
#   composition root (desktop/zelvanemain.cpp).
# Quoted includes name files from the source root ("platform/sync/sync.h").
# Usage: scripts/checkincludes.sh   (exit status 1 on any crossing)
set -euo pipefail
cd "$(dirname "$0")/.."

status=0

# check <file> <allowed prefix>... -- <forbidden prefix>...
# An include must start with an allowed prefix and with no forbidden one.
check() {
    local file=$1
    shift
    local allowed=() forbidden=()
    while (($#)) && [ "$1" != "--" ]; do allowed+=("$1"); shift; done
    (($#)) && shift
    forbidden=("$@")
    local number=0 line target ok p
    while IFS= read -r line; do
        number=$((number + 1))
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        target=${BASH_REMATCH[1]}
        ok=0
        for p in "${allowed[@]}"; do [[ $target == "$p"* ]] && ok=1; done
        for p in "${forbidden[@]}"; do [[ $target == "$p"* ]] && ok=0; done
        if ((!ok)); then
            echo "$file:$number: include across a wall: \"$target\""
            status=1
        fi
    done <"$file"
}

while IFS= read -r -d '' file; do
    case "$file" in
        core/*) check "$file" core/ platform/ -- platform/sim/ platform/ui/ ;;
        library/*) check "$file" library/ core/ platform/ -- platform/sim/ platform/ui/ ;;
        desktop/zelvanemain.cpp) check "$file" desktop/ platform/ ;;
        desktop/*) check "$file" desktop/ library/ZelvDll.h core/qmitables.h core/sendabletext.h platform/ -- platform/sim/ ;;
        platform/ui/*) check "$file" platform/ -- platform/sim/ ;;
        platform/sim/*) check "$file" platform/ -- platform/ui/ ;;
        platform/*) check "$file" platform/ -- platform/sim/ platform/ui/ ;;
    esac
done < <(find core library desktop platform -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | sort -z)

if ((status)); then
    echo "checkincludes: the layers' walls are crossed (see ARCHITECTURE.md, \"Layers and what each may include\")" >&2
else
    echo "checkincludes: no include crosses a wall"
fi
exit "$status"

#!/bin/sh
# Checks that every C++ file of the tree is as the machine's clang-format writes it with the tree's
# .clang-format. Releases format a little differently from one another; clang-format 14 (Debian
# 12) to 22 write this tree alike, so the check holds only there and other releases are skipped.
set -eu
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "no clang-format (Debian: clang-format)"; exit 1; }
version=$(clang-format --version | sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p')
if [ -z "$version" ] || [ "$version" -lt 14 ] || [ "$version" -gt 22 ]; then
    echo "clang-format ${version:-of unknown version} is not one this tree's format is checked" \
        "with (14 to 22): format check skipped"
    exit 0
fi
# A copy of the tree without its repository (as in a root of scripts/debian-root.sh) is read
# from the file system, build folders left out.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
# shellcheck disable=SC2086 # one word a file: the tree's file names hold no blanks
clang-format --dry-run --Werror $files
echo "every C++ file is as clang-format $version writes it"

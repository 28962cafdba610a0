#!/usr/bin/env bash
# tools/style-check.sh ROOT SCRATCH: a path that does not exist is named and
# fails; a file out of clang-format's layout is listed, fails, and is left
# exactly as it was.
set -euo pipefail
root=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
if out=$(SKIP_TIDY=1 bash "$root/tools/style-check.sh" "$scratch/none" 2>&1); then
  echo "a missing path passed: $out" >&2
  exit 1
fi
[[ $out == *"style-check: $scratch/none: no such file or folder"* ]] || { echo "$out" >&2; exit 1; }

printf 'int  f( int x ){return x;}\n' >"$scratch/bad.cpp"
cp "$scratch/bad.cpp" "$scratch/bad.copy"
if out=$(SKIP_TIDY=1 bash "$root/tools/style-check.sh" "$scratch/bad.cpp" 2>&1); then
  echo "a misformatted file passed: $out" >&2
  exit 1
fi
[[ $out == *"1 of 1 files differ"*"$scratch/bad.cpp"* ]] || { echo "$out" >&2; exit 1; }
cmp "$scratch/bad.cpp" "$scratch/bad.copy"
echo "style-check names what it cannot check and what differs, and changes nothing"

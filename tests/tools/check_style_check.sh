#!/usr/bin/env bash
# tools/style-check.sh ROOT SCRATCH: a path that does not exist is named and
# fails; a file out of clang-format's layout is listed, fails, and is left
# exactly as it was; clang-tidy checks the files of the build's compile
# commands, each once with its first command, and no other file.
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

# A folder of its own settings and compile commands: one.cpp is compiled
# twice, with FIRST and with SECOND; loose.cpp is not compiled at all.
tidy=$scratch/tidy
mkdir -p "$tidy/build"
cp "$root/.clang-format" "$tidy/"
printf '%s\n' "Checks: '-*,bugprone-integer-division'" "WarningsAsErrors: '*'" >"$tidy/.clang-tidy"
half() { printf '%s\n' "double $1(int n) {" '  return n / 2;' '}'; }
{ echo '#ifdef FIRST' && half First && echo '#endif' && echo '#ifdef SECOND' && half Second &&
  echo '#endif'; } >"$tidy/one.cpp"
half Loose >"$tidy/loose.cpp"
cat >"$tidy/build/compile_commands.json" <<EOF
[{"directory": "$tidy", "file": "one.cpp", "command": "c++ -DFIRST -c one.cpp"},
 {"directory": "$tidy", "file": "one.cpp", "command": "c++ -DSECOND -c one.cpp"}]
EOF
cp "$tidy/one.cpp" "$scratch/one.copy"
if out=$(BUILD_DIR="$tidy/build" bash "$root/tools/style-check.sh" "$tidy" 2>&1); then
  echo "a clang-tidy finding passed: $out" >&2
  exit 1
fi
[[ $out == *"2 files as clang-format lays them out"*"one.cpp:3:"*"[bugprone-integer-division"* &&
  $out == *"finds the above in 1 files"* && $out != *"one.cpp:8:"* && $out != *loose.cpp* ]] || { echo "$out" >&2; exit 1; }
cmp "$tidy/one.cpp" "$scratch/one.copy"
echo "style-check names what it cannot check and what differs, and changes nothing"

#!/usr/bin/env bash
# The style check: clang-format with the repository's .clang-format on every
# C++ file given, and clang-tidy with .clang-tidy on those of them that the
# build compiles (its compile_commands.json). Fails, naming each file and
# warning, when either finds one.
#
#   tools/style-check.sh [PATH...]   files or folders; the default is every
#                                    C++ file of src, tests, python, bench,
#                                    fuzz and tools
#
# clang-tidy reads the compile commands of BUILD_DIR (build-style by default),
# which it configures first when they are missing, and runs STYLE_JOBS
# processes at once (all cores by default); SKIP_TIDY=1 runs the format check
# alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-$root/build-style}
for tool in clang-format clang-tidy python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "style-check: $tool is missing: install the Debian package $tool (tools/install-deps.sh does)" >&2
    exit 1
  fi
done

[ $# -gt 0 ] || set -- src tests python bench fuzz tools
files=()
for path in "$@"; do
  if [ -d "$path" ]; then
    while IFS= read -r file; do files+=("$file"); done \
      < <(find "$path" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  elif [ -f "$path" ]; then
    files+=("$path")
  else
    echo "style-check: $path: no such file or folder" >&2
    exit 1
  fi
done

status=0
jobs=${STYLE_JOBS:-$(nproc)}
# The files clang-format would change, a few at a time in each process.
unformatted=()
[ ${#files[@]} -eq 0 ] || while IFS= read -r file; do unformatted+=("$file"); done < <(
  # shellcheck disable=SC2016 # $f is the inner shell's
  printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 8 sh -c \
    'for f; do clang-format --dry-run --Werror --style=file "$f" 2>/dev/null || echo "$f"; done' sh |
    sort
)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "style-check: ${#unformatted[@]} of ${#files[@]} files differ from clang-format's layout" \
    "(clang-format -i FILE rewrites one):"
  printf '  %s\n' "${unformatted[@]}"
  status=1
else
  echo "style-check: ${#files[@]} files as clang-format lays them out"
fi

[ "${SKIP_TIDY:-0}" = 1 ] && exit "$status"
candidates=()
for file in "${files[@]}"; do
  [[ $file == *.cpp ]] || continue
  candidates+=("$(realpath "$file")")
done
[ ${#candidates[@]} -gt 0 ] || exit "$status"
# The units: the candidates that the build compiles, each once (a source
# compiled into several programs, as fuzz/seed_main.cpp is, has one entry per
# program, and the same checks on each would only cost time).
if [ ! -f "$build/compile_commands.json" ]; then
  # shellcheck source=lib/configure.sh
  source "$root/tools/lib/configure.sh"
  orvanta_configure "$root" "$build" >/dev/null
fi
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
python3 - "$build/compile_commands.json" "$db" <<'PY' >"$db/compiled"
import json, os, sys
seen, entries = set(), []
for entry in json.load(open(sys.argv[1])):
    file = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if file not in seen:
        seen.add(file)
        entries.append(entry)
        print(file)
json.dump(entries, open(os.path.join(sys.argv[2], "compile_commands.json"), "w"))
PY
declare -A compiled
while IFS= read -r file; do compiled[$file]=1; done <"$db/compiled"
units=()
for file in "${candidates[@]}"; do
  if [ -n "${compiled[$file]:-}" ]; then units+=("$file"); fi
done
[ ${#units[@]} -gt 0 ] || exit "$status"
# A Qt test includes the moc output of its own file, which the build makes:
# its autogen targets make it (after the libraries the test links).
if grep -q '^#include "[^"]*\.moc"' "${units[@]}"; then
  autogen=()
  while IFS= read -r target; do autogen+=("$target"); done < <(
    cmake --build "$build" --target help | sed -nE 's/^(\.\.\. )?([A-Za-z0-9_]+_autogen)(:.*)?$/\2/p'
  )
  if ! cmake --build "$build" -j "$jobs" --target "${autogen[@]}" >"$db/autogen" 2>&1; then
    cat "$db/autogen"
    echo "style-check: the moc output of the Qt tests cannot be made in $build" >&2
    exit 1
  fi
fi
# GCC's options that clang does not know are no findings.
if ! printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy -p "$db" --quiet \
    --extra-arg=-Wno-unknown-warning-option >"$db/log" 2>&1; then
  grep -E '(warning|error):' "$db/log" | sort -u || cat "$db/log"
  echo "style-check: clang-tidy finds the above in ${#units[@]} files"
  status=1
else
  echo "style-check: clang-tidy finds nothing in ${#units[@]} files"
fi
exit "$status"

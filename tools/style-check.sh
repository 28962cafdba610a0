#!/usr/bin/env bash
# The style check: clang-format with the repository's .clang-format on every
# C++ file given, and clang-tidy with .clang-tidy on those of src/ and python/
# among them. Fails, naming each file and warning, when either finds one.
#
#   tools/style-check.sh [PATH...]   files or folders; the default is every
#                                    C++ file of src, tests, python, bench,
#                                    fuzz and tools
#
# clang-tidy reads the compile commands of BUILD_DIR (build-style by default),
# which it configures first when they are missing; SKIP_TIDY=1 runs the format
# check alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-$root/build-style}
for tool in clang-format clang-tidy; do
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
unformatted=()
for file in "${files[@]}"; do
  clang-format --dry-run --Werror --style=file "$file" 2>/dev/null || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "style-check: ${#unformatted[@]} of ${#files[@]} files differ from clang-format's layout" \
    "(clang-format -i FILE rewrites one):"
  printf '  %s\n' "${unformatted[@]}"
  status=1
else
  echo "style-check: ${#files[@]} files as clang-format lays them out"
fi

[ "${SKIP_TIDY:-0}" = 1 ] && exit "$status"
units=()
for file in "${files[@]}"; do
  case "$file" in
    src/*.cpp | python/*.cpp | ./src/*.cpp | ./python/*.cpp) units+=("$file") ;;
  esac
done
[ ${#units[@]} -gt 0 ] || exit "$status"
if [ ! -f "$build/compile_commands.json" ]; then
  # shellcheck source=lib/configure.sh
  source "$root/tools/lib/configure.sh"
  orvanta_configure "$root" "$build" >/dev/null
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# GCC's options that clang does not know are no findings.
if ! printf '%s\n' "${units[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet \
    --extra-arg=-Wno-unknown-warning-option >"$log" 2>&1; then
  grep -E '(warning|error):' "$log" | sort -u || cat "$log"
  echo "style-check: clang-tidy finds the above in ${#units[@]} files"
  status=1
else
  echo "style-check: clang-tidy finds nothing in ${#units[@]} files"
fi
exit "$status"

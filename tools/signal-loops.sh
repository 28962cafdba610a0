#!/usr/bin/env bash
# Repeats runs of orvanta-run ended by a signal and counts what they leave:
# SIGTERM and SIGHUP must end a run as Ctrl-C does (status 128 + signal, the
# output whole, the trajectory ending with the step named in the message);
# SIGKILL, sent at a random moment of short runs and of a tight loop of
# saves, must never leave a torn output, and a temporary file only where the
# kill met the moment between its link and its rename: the next write into
# that folder must remove every one.
#
#   tools/signal-loops.sh [RUNS [KILLS]]  (default 100 per signal, KILLS as RUNS)
#   ORVANTA_RUN        the runner (default build/orvanta-run)
#   ORVANTA_SAVE_LOOP  the save loop (default build/tests/orvanta_save_loop)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-100}
kills=${2:-$runs}
runner=${ORVANTA_RUN:-$root/build/orvanta-run}
saver=${ORVANTA_SAVE_LOOP:-$root/build/tests/orvanta_save_loop}
input=$root/examples/cloud.ato
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The number of files in folder $1 other than the input and the two outputs;
# their names go to standard error.
leftovers() {
  find "$1" -mindepth 1 -maxdepth 1 ! -name in.ato ! -name out.ato ! -name t.xyz \
    ! -name err -printf 'left behind: %f\n' >&2
  find "$1" -mindepth 1 -maxdepth 1 ! -name in.ato ! -name out.ato ! -name t.xyz \
    ! -name err | wc -l
}

# A whole output is one record; a trajectory holds whole frames only (every
# frame of cloud.ato is its count line, a comment and one row per taon).
check_outputs() {
  local dir=$1 bad=0
  if [ -e "$dir/out.ato" ] && [ "$(stat -c %s "$dir/out.ato")" != 6296 ]; then bad=1; fi
  if [ -e "$dir/t.xyz" ]; then
    local count lines
    count=$(head -n 1 "$dir/t.xyz")
    lines=$(wc -l <"$dir/t.xyz")
    if [ -n "$count" ] && [ $((lines % (count + 2))) -ne 0 ]; then bad=1; fi
  fi
  echo "$bad"
}

for signal in TERM HUP; do
  left=0 torn=0 wrong=0
  for ((i = 0; i < runs; i++)); do
    dir=$work/$signal-$i
    mkdir "$dir" && cp "$input" "$dir/in.ato"
    "$runner" -q -j 1 -n 2000000000 --every 5 -o "$dir/out.ato" --trajectory "$dir/t.xyz" \
      "$dir/in.ato" 2>"$dir/err" &
    pid=$!
    sleep "0.$((RANDOM % 20 + 1))"
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    expected=$((128 + $(kill -l "$signal")))
    step=$(sed -n 's/.*interrupted by SIG[A-Z]* at step \([0-9]*\)$/\1/p' "$dir/err")
    if [ "$status" != "$expected" ] || [ -z "$step" ] ||
      [ "$(tail -n 200 "$dir/t.xyz" | grep -c " Step=$step ")" = 0 ]; then
      wrong=$((wrong + 1))
      echo "SIG$signal run $i: status $status, said: $(tr '\n' ' ' <"$dir/err")" >&2
    fi
    left=$((left + $(leftovers "$dir")))
    torn=$((torn + $(check_outputs "$dir")))
    rm -rf "$dir"
  done
  echo "SIG$signal: $runs runs, $wrong ended otherwise than asked, $left files left behind, $torn torn outputs"
done

# The files left behind in folder $1 once the next write into it is done: a
# run of no steps that writes its output there.
after_next_write() {
  "$runner" -q -n 0 -o "$1/out.ato" "$1/in.ato" 2>/dev/null
  leftovers "$1" 2>/dev/null
}

# SIGKILL at a random moment of a short run (20 steps of the cloud take about
# as long as the longest wait), so that it meets the frames, the output's
# write or the end.
left=0 cleared=0 torn=0
for ((i = 0; i < kills; i++)); do
  dir=$work/KILL-$i
  mkdir "$dir" && cp "$input" "$dir/in.ato"
  cp "$input" "$dir/out.ato"
  "$runner" -q -j 1 -n 20 --every 1 -o "$dir/out.ato" --trajectory "$dir/t.xyz" \
    "$dir/in.ato" 2>/dev/null &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 250)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  left=$((left + $(leftovers "$dir")))
  torn=$((torn + $(check_outputs "$dir")))
  cleared=$((cleared + $(after_next_write "$dir")))
  rm -rf "$dir"
done
echo "SIGKILL: $kills runs, $left files left behind, $cleared after the next write, $torn torn outputs"

# SIGKILL at a random moment of a tight loop of saves of one file, which is
# nearly always in the middle of a save.
left=0 cleared=0 torn=0
for ((i = 0; i < kills; i++)); do
  dir=$work/SAVE-$i
  mkdir "$dir" && cp "$input" "$dir/in.ato"
  cp "$input" "$dir/out.ato"
  "$saver" "$dir/in.ato" "$dir/out.ato" 2>/dev/null &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 50 + 5)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  left=$((left + $(leftovers "$dir")))
  torn=$((torn + $(check_outputs "$dir")))
  cleared=$((cleared + $(after_next_write "$dir")))
  rm -rf "$dir"
done
echo "SIGKILL during saves: $kills kills, $left files left behind, $cleared after the next write, $torn torn outputs"

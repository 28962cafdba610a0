#!/usr/bin/env bash
# A quick look at the windows as a user meets them: starts a virtual X server
# of its own, runs the built program with the xcb platform on a fresh
# configuration folder, drives it with keys and clicks, and writes a
# screenshot of each main state into OUT_DIR:
#
#   01-spiral-at-start.png   a fresh start: the tetra-spiral
#   02-taon-view.png         examples/cloud.ato opened from the command line
#   03-during-a-run.png      Go clicked, "Show Listing" ticked, mid-run
#   04-editor.png            File > New: the ensemble editor
#   05-help-viewer.png       Help > English Help
#   06-energy-window.png     Tools > Energy, then a run of two seconds
#   07-null-of-velocity.png  the run panel's "0" clicked: it reads "Yes Null"
#   08-commentary-too-long.png  an ensemble whose commentary is over 16 MiB: the message
#   09-commentary-not-written-over.png  the memo typed into and left after that:
#                            the message that the file is not written over
#   10-windows-1251-question.png  a name that is no UTF-8, its Windows-1251 commentary
#                            typed into and left: the question
#   11-minimum-size.png      the example after a run, the window at its minimum size
#   12-large-size.png        the same window at 1900 x 1040, at the screen's corner
#   13-scale-2-spiral.png    QT_SCALE_FACTOR=2: a fresh start, the spiral
#   14-scale-2-taon-view.png QT_SCALE_FACTOR=2: the example, numbers on, 3 steps
#   15-scale-2-editor.png    QT_SCALE_FACTOR=2: File > New
#   16-scale-1.5-taon-view.png  QT_SCALE_FACTOR=1.5: as 11
#
# and what the screen shows is what the window does (NAME-run-panel.png beside
# 01, 17, 18 and 22 is the run panel enlarged three times):
#
#   17-typed-dt-used-by-step.png  dt typed as 0 and F9 pressed in the field at
#                            once: step 1, and slot 1 stays at X = -1.999
#   18-saved-a3-read-back.png  A3 typed as 2.5, Ctrl+S in the field, the file
#                            opened again: A3 reads 2.5
#   19-step-keys-from-energy.png  F9 three times in the active energy window
#   20-f10-file-menu.png     F10: the "File" menu, its letters underlined
#   21-alt-t-tools-menu.png  Alt+T: the "Tools" menu
#   22-cut-numbers-marked.png  dt 0.000123456789123, B1 0.123456 and G3
#                            -12345.678 typed and left: each shows its start and
#                            an ellipsis
#   23a-step-then-picture-click.png  a step, 5 typed into dt, a click on the
#                            picture: the field is left, the picture has the focus
#   23b-ctrl-z-reverts-the-run.png  then Ctrl+Z: Revert Run, X = -1.999 again
#   24-main-in-front-of-help.png  F1, then a click on the main window: it
#                            comes in front of the help
#   25-russian-help-from-help.png  Ctrl+F1 pressed in the help window
#   26-save-as-dialog.png    Alt+F, A: the dialog captioned "Save As"
#   27-save-as-replaced-without-question.png  the example's own name chosen:
#                            replaced without a question
#   28-error-box.png         dt typed as 1.2.3 and F9: the box captioned "Error"
#   29-record-trajectory-question.png  Tools > Record Trajectory: the K question
#                            captioned "Record Trajectory"
#   30-editor-yes-bad-field.png  File > New, slot 1's X typed as 7, Y as 1.2.3,
#                            Alt+Y: the message
#   31-editor-yes-stored-x.png  the editor cancelled: slot 1 shows X = 7 and its
#                            former Y (the fields before the bad one are stored)
#
# The spiral of a fresh start (01) shows dt 0: the time step from before the
# start-up's default of 0.001, which no step at the spiral uses.
#
# Usage: tools/window-tour.sh BUILD_DIR OUT_DIR
# With TOUR_DISPLAY=N the server takes display :N instead of a free one.
# Needs Xvfb, xdotool, ImageMagick's import and openbox, the window manager
# (tools/debian-packages.txt); without openbox the windows go unmanaged.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
program="$build/orvanta"
[[ -x "$program" ]] || { echo "$0: no program at $program; build first" >&2; exit 1; }
mkdir -p "$2"
out=$(cd "$2" && pwd)

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it to a file, unless
# one is given.
if [[ -n "${TOUR_DISPLAY:-}" ]]; then
  echo "$TOUR_DISPLAY" >"$work/display.wanted"
  Xvfb ":$TOUR_DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -e "/tmp/.X11-unix/X$TOUR_DISPLAY" ]] && break
    sleep 0.1
  done
  [[ -e "/tmp/.X11-unix/X$TOUR_DISPLAY" ]] && mv "$work/display.wanted" "$work/display"
else
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
fi
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "$0: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
# A window manager, as on a desktop: it gives the focus to the window clicked
# or activated, keeps a dialog above its window and draws the captions.
if command -v openbox >/dev/null; then
  XDG_CONFIG_HOME="$work/wm" openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 1
else
  echo "$0: no openbox: the windows go unmanaged" >&2
fi
export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config"  # a fresh configuration: no start file yet
mkdir -p "$XDG_CONFIG_HOME"
cp "$root"/examples/cloud.* "$work/"

shot() {
  sleep "${2:-1}"
  import -window root "$out/$1"
  echo "$out/$1"
}

# The run panel of the main window, cut from a picture of the window and
# enlarged three times, so that its small numbers can be read: NAME.png
# beside the screenshot NAME.
panel_zoom() {
  local name=${1%.png} scale=${QT_SCALE_FACTOR:-1}
  import -window "$window" "$work/window.png"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local w h
  w=$(awk -v s="$scale" 'BEGIN { printf "%d", 273 * s }')
  h=$(awk -v s="$scale" 'BEGIN { printf "%d", 182 * s }')
  convert "$work/window.png" -crop "${w}x${h}+$((WIDTH - w))+$((HEIGHT - h))" +repage \
    -scale 300% "$out/$name-run-panel.png"
  echo "$out/$name-run-panel.png"
}

# The main window's X window, once it is mapped.
main_window() {
  local id=""
  for _ in $(seq 50); do
    id=$(xdotool search --sync --onlyvisible --name '^Orvanta$' 2>/dev/null | head -1) && break
    sleep 0.2
  done
  [[ -n "$id" ]] || { echo "$0: the main window did not appear" >&2; exit 1; }
  echo "$id"
}

# Clicks at x, y of the window's client area, measured from its bottom-right
# corner, where the run panel keeps its place (in the window's coordinates,
# which QT_SCALE_FACTOR enlarges on the screen).
click_from_corner() {
  local id=$1 dx=$2 dy=$3 width height scale=${QT_SCALE_FACTOR:-1}
  eval "$(xdotool getwindowgeometry --shell "$id")"
  width=$WIDTH height=$HEIGHT
  dx=$(awk -v d="$dx" -v s="$scale" 'BEGIN { printf "%d", d * s }')
  dy=$(awk -v d="$dy" -v s="$scale" 'BEGIN { printf "%d", d * s }')
  xdotool mousemove --window "$id" $((width - dx)) $((height - dy)) click 1
}

# Gives the window the focus: through the window manager, or without one
# straight to the window.
focus() {
  if [[ -n "$wm_pid" ]]; then
    xdotool windowactivate --sync "$1" 2>/dev/null || true
  else
    xdotool windowfocus --sync "$1" 2>/dev/null || true
  fi
}

start() {
  "$program" "$@" >"$work/orvanta.log" 2>&1 &
  app_pid=$!
}

stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# A fresh start: the spiral.
start
window=$(main_window)
shot 01-spiral-at-start.png 2
panel_zoom 01-spiral-at-start.png
stop

# An example, given on the command line.
start "$work/cloud.ato"
window=$(main_window)
focus "$window"
shot 02-taon-view.png 2

# The run panel: 273 wide at the right of the 182-pixel bottom panel.
panel=273
# A run with the listing on: "Show Listing" (16, 0 in the run panel) and Go
# (33, 152, 86 x 25).
click_from_corner "$window" $((panel - 16 - 8)) $((182 - 8))
click_from_corner "$window" $((panel - 33 - 43)) $((182 - 152 - 12))
shot 03-during-a-run.png 2
click_from_corner "$window" $((panel - 33 - 43)) $((182 - 152 - 12))  # Stop
sleep 1

# The editor, then away with Escape. Its caption is its own, with nothing
# appended to it.
xdotool key F2
shot 04-editor.png 2
if ! xdotool search --onlyvisible --name "^ Editing of gravon's or taon's values\$" >/dev/null; then
  echo "$0: the editor's caption is not its own:" >&2
  xdotool search --onlyvisible --name "Editing" getwindowname >&2 || true
  exit 1
fi
xdotool key Escape
sleep 1

# The help viewer.
focus "$window"
xdotool key F1
shot 05-help-viewer.png 2
help=$(xdotool search --onlyvisible --name '^Orvanta Help' | head -1 || true)
[[ -n "$help" ]] && xdotool windowclose "$help" 2>/dev/null || true
sleep 1

# The energy window beside the main window, with a run's curve.
focus "$window"
xdotool key ctrl+e
sleep 1
click_from_corner "$window" $((panel - 33 - 43)) $((182 - 152 - 12))
sleep 2
click_from_corner "$window" $((panel - 33 - 43)) $((182 - 152 - 12))
shot 06-energy-window.png 1

# "Make null of velocity": the button "0" (0, 104, 47 x 23 in the run panel)
# then reads "Yes Null"; its save dialog is cancelled, which keeps the caption.
click_from_corner "$window" $((panel - 23)) $((182 - 104 - 11))
sleep 1
xdotool key Escape
shot 07-null-of-velocity.png 1
stop

# Opens the page "Commentary", types "!" at the end of the memo and leaves it
# for FName, which brings the memo's question or message.
type_into_commentary() {
  local id=$1 pan_top
  eval "$(xdotool getwindowgeometry --shell "$id")"
  pan_top=$((HEIGHT - 182))
  xdotool mousemove --window "$id" 90 $((pan_top + 8)) click 1  # the tab "Commentary"
  sleep 0.5
  xdotool mousemove --window "$id" 170 $((pan_top + 80)) click 1  # into the memo
  xdotool key End exclam
  xdotool mousemove --window "$id" 100 $((pan_top + 163)) click 1  # FName
}

# An ensemble whose commentary is too long to load: the message says so;
# typed into, the memo tells that it does not write over that file.
mkdir -p "$work/long"
cp "$work/cloud.ato" "$work/long/big.ato"
printf 'A long commentary\r\n' >"$work/long/big.txt"
truncate -s 17M "$work/long/big.txt"
start "$work/long/big.ato"
window=$(main_window)
shot 08-commentary-too-long.png 2
# The message box is a window of its own: OK with Return there.
box=$(xdotool search --onlyvisible --name '^Information$' | tail -1 || true)
[[ -n "$box" ]] && focus "$box"
xdotool key Return
sleep 1
focus "$window"
type_into_commentary "$window"
shot 09-commentary-not-written-over.png 2
stop

# A file whose name is no UTF-8, with a Windows-1251 commentary: FName shows
# the name readably and the page "Commentary" the Cyrillic text; typed into
# and left, the question says the file stays Windows-1251.
rm -f "$XDG_CONFIG_HOME/orvanta/Start.-am-"
latin=$work/lat$'\xe9'
cp "$work/cloud.ato" "$latin.ato"
printf '\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0\r\n' >"$latin.txt"
start "$latin.ato"
window=$(main_window)
focus "$window"
sleep 2
type_into_commentary "$window"
shot 10-windows-1251-question.png 2
stop

# The example after a short run with the listing on, at the window's minimum
# size (from its size hints: without a window manager nothing enforces it),
# then large.
start "$work/cloud.ato"
window=$(main_window)
focus "$window"
sleep 1
click_from_corner "$window" $((panel - 16 - 8)) $((182 - 8))
click_from_corner "$window" $((panel - 33 - 43)) $((182 - 152 - 12))
sleep 1
click_from_corner "$window" $((panel - 33 - 43)) $((182 - 152 - 12))
read -r min_width min_height < <(xprop -id "$window" WM_NORMAL_HINTS |
  sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
echo "minimum size: ${min_width} x ${min_height}"
xdotool windowsize --sync "$window" "$min_width" "$min_height" 2>/dev/null || true
shot 11-minimum-size.png 2
xdotool windowmove --sync "$window" 0 0 2>/dev/null || true
xdotool windowsize --sync "$window" 1900 1040 2>/dev/null || true
shot 12-large-size.png 2
stop

# On a screen of device pixel ratio 2: the spiral of a fresh start, the
# example with its slot numbers after three steps, the editor.
export QT_SCALE_FACTOR=2
export XDG_CONFIG_HOME="$work/config-scaled"
mkdir -p "$XDG_CONFIG_HOME"
start
window=$(main_window)
shot 13-scale-2-spiral.png 2
stop
start "$work/cloud.ato"
window=$(main_window)
focus "$window"
sleep 1
xdotool key F7 F9 F9 F9
shot 14-scale-2-taon-view.png 2
xdotool key F2
shot 15-scale-2-editor.png 2
xdotool key Escape
stop

# And at 1.5, where a device pixel is not a whole part of a window pixel.
export QT_SCALE_FACTOR=1.5
start "$work/cloud.ato"
window=$(main_window)
focus "$window"
sleep 1
xdotool key F7 F9 F9 F9
shot 16-scale-1.5-taon-view.png 2
stop

# What the screen shows is what the window does.
unset QT_SCALE_FACTOR
export XDG_CONFIG_HOME="$work/config-cases"
mkdir -p "$XDG_CONFIG_HOME"
cp "$work/cloud.ato" "$work/cases.ato"

# Clicks at x, y of the run panel (at the bottom-right of the client area).
in_panel() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH - panel + $1)) $((HEIGHT - 182 + $2)) click 1
}
# Types text over the whole content of the field at x, y of the run panel;
# the field keeps the focus.
type_in_panel() {
  in_panel "$1" "$2"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 40 -- "$3"
}
on_picture() {
  xdotool mousemove --window "$window" 450 200 click 1
}
# The run panel's fields: dt (16, 32), the group fields at 30 + 136 + 40 (g - 1),
# 24 (letter).
dt_at=(40 43)
group_at() { echo $((30 + 136 + 40 * ($1 - 1) + 12)) $((24 * $2 + 11)); }

start "$work/cases.ato"
window=$(main_window)
focus "$window"
sleep 1
# A double click on the time label (32, 16) shows the step counter.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - panel + 40)) $((HEIGHT - 182 + 22)) click --repeat 2 1
type_in_panel "${dt_at[@]}" 0
xdotool key F9
shot 17-typed-dt-used-by-step.png 1
panel_zoom 17-typed-dt-used-by-step.png

type_in_panel "${dt_at[@]}" 0.001
# shellcheck disable=SC2046
type_in_panel $(group_at 3 0) 2.5
xdotool key ctrl+s
sleep 0.5
stop
start "$work/cases.ato"
window=$(main_window)
focus "$window"
shot 18-saved-a3-read-back.png 2
panel_zoom 18-saved-a3-read-back.png

xdotool key ctrl+e
sleep 1
energy=$(xdotool search --onlyvisible --name '^Energy' | head -1 || true)
[[ -n "$energy" ]] && focus "$energy"
xdotool key F9 F9 F9
shot 19-step-keys-from-energy.png 1
xdotool key ctrl+z
[[ -n "$energy" ]] && xdotool windowclose "$energy" 2>/dev/null || true
sleep 0.5

focus "$window"
on_picture
xdotool key F10
shot 20-f10-file-menu.png 1
xdotool key Escape Escape
sleep 0.3
xdotool key alt+t
shot 21-alt-t-tools-menu.png 1
xdotool key Escape Escape
sleep 0.3

type_in_panel "${dt_at[@]}" 0.000123456789123
# shellcheck disable=SC2046
type_in_panel $(group_at 1 1) 0.123456
# shellcheck disable=SC2046
type_in_panel $(group_at 3 5) -12345.678
on_picture
shot 22-cut-numbers-marked.png 1
panel_zoom 22-cut-numbers-marked.png
stop

start "$work/cloud.ato"
window=$(main_window)
focus "$window"
sleep 1
xdotool key F9
type_in_panel "${dt_at[@]}" 5
on_picture
shot 23a-step-then-picture-click.png 1
xdotool key ctrl+z
shot 23b-ctrl-z-reverts-the-run.png 1

xdotool key F1
sleep 1
on_picture
shot 24-main-in-front-of-help.png 1
help=$(xdotool search --onlyvisible --name '^Orvanta Help' | head -1 || true)
if [[ -n "$help" ]]; then
  focus "$help"
  xdotool key ctrl+F1
  shot 25-russian-help-from-help.png 1
  xdotool windowclose "$help" 2>/dev/null || true
fi
sleep 0.5

focus "$window"
on_picture
xdotool key alt+f
sleep 0.5
xdotool key a
shot 26-save-as-dialog.png 1
xdotool key ctrl+a
xdotool type --delay 20 -- "$work/cloud.ato"
xdotool key Return
shot 27-save-as-replaced-without-question.png 1

type_in_panel "${dt_at[@]}" 1.2.3
xdotool key F9
shot 28-error-box.png 1
xdotool key Return
sleep 0.5
type_in_panel "${dt_at[@]}" 0.001
on_picture

xdotool key alt+t
sleep 0.5
xdotool key t
shot 29-record-trajectory-question.png 1
xdotool key Escape
sleep 0.5

xdotool key F2
sleep 1
editor=$(xdotool search --onlyvisible --name "^ Editing of gravon's or taon's values\$" | head -1 || true)
if [[ -n "$editor" ]]; then
  focus "$editor"
  # The slot's fields X (240, 200) and Y (240, 224), 121 x 21.
  xdotool mousemove --window "$editor" 300 210 click 1 key ctrl+a type 7
  xdotool mousemove --window "$editor" 300 234 click 1 key ctrl+a type 1.2.3
  xdotool key alt+y
  shot 30-editor-yes-bad-field.png 1
  xdotool key Return
  sleep 0.5
  focus "$editor"
  xdotool key Escape
fi
shot 31-editor-yes-stored-x.png 1
stop

# The switch sets that the bit checks run every sample ensemble under, each
# "NAME|SWITCHES" (bits-probe.sh, x87-check.sh).
# shellcheck disable=SC2034
switch_sets=(
  "plain|"
  "hot-exp|--boundary hot --exp-part"
  "current|--boundary elcurrent1 --blockade --cool"
  "cold-scope|--boundary cold --taoscope"
  "current2|--boundary elcurrent2 --exp-part --blockade"
)

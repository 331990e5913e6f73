#!/usr/bin/env bash
# Generates FILES order files of many writers, good and bad (make_text_files.py), reads each down
# its road and counts the misses both ways: orders lost or made up without the question, and
# files read right that are asked all the same (per kind of file). FORM "tab" makes tab-separated
# texts, read down the road 普通订单 sends them.
#   tools/textcheck/sweep.sh [FILES] [SEED] [TEXTCHECK] [FORM]
set -euo pipefail
cd "$(dirname "$0")/../.."
files="${1:-1000}"
seed="${2:-117}"
check="${3:-build/default/tools/textcheck}"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
python3 tools/textcheck/make_text_files.py "$folder" "$files" "$seed" "${4:-}"
while IFS=$'\t' read -r path road want rule; do
  read -r _ orders _ asked _ other <<<"$("$check" "$road" "$folder/$path" | head -n 1)"
  kind="${path#*_}"
  kind="${kind%.*}"
  if [ "$asked" = 0 ] && [ "$orders" != "$want" ]; then
    echo "$kind silent"
    echo "silent: $path read $orders of $want" >&2
  elif [ "$asked" = 1 ] && [ "$orders" = "$want" ]; then
    echo "$kind needless"
  elif [ "$asked" = 1 ] && [ "${other:-}" != "$want" ]; then
    echo "$kind untrue"
    echo "untrue counts: $path read $orders or $other of $want" >&2
  else
    echo "$kind right"
  fi
done <"$folder/cases.tsv" | sort | uniq -c

#!/usr/bin/env bash
# Reads every file of ../shared/textcases (cases.tsv: path, road, orders, rule) down its import
# road with the plain build's textcheck and fails on any file read otherwise than its rule, naming
# each. Skips, saying so, where the folder is absent.
#   scripts/check-textcases.sh [ROAD ...]   only the files of these roads (sheet, fixed, normal)
#   QLK_TEXTCASES   the folder (default ../shared/textcases beside the checkout)
#   QLK_TEXTCHECK   the program (default build/default/tools/textcheck)
set -uo pipefail
cd "$(dirname "$0")/.."

cases="${QLK_TEXTCASES:-$(cd .. && pwd)/shared/textcases}"
check="${QLK_TEXTCHECK:-build/default/tools/textcheck}"
if [ ! -f "$cases/cases.tsv" ]; then
  echo "check-textcases.sh: no $cases/cases.tsv here; skipped"
  exit 0
fi
if [ ! -x "$check" ]; then
  echo "check-textcases.sh: $check is not built" >&2
  exit 2
fi
roads=" $* "

total=0
wrong=0
while IFS=$'\t' read -r path road want rule; do
  [ -z "$path" ] && continue
  [ "$roads" != "  " ] && [[ "$roads" != *" $road "* ]] && continue
  total=$((total + 1))
  if ! first=$("$check" "$road" "$cases/$path" | head -n 1); then
    echo "WRONG $path: textcheck failed" >&2
    wrong=$((wrong + 1))
    continue
  fi
  # "orders N asked A [other M]"
  read -r _ orders _ asked _ other <<<"$first"
  other="${other:-}"
  right=0
  case "$rule" in
    orders-unasked) [ "$asked" = 0 ] && [ "$orders" = "$want" ] && right=1 ;;
    orders) [ "$orders" = "$want" ] && right=1 ;;
    # Asked before storing anything, one of the two readings the question counts is the file's.
    orders-or-asked)
      if [ "$asked" = 0 ]; then
        [ "$orders" = "$want" ] && right=1
      else
        { [ "$orders" = "$want" ] || [ "$other" = "$want" ]; } && right=1
      fi
      ;;
    *) echo "check-textcases.sh: $path: unknown rule '$rule'" >&2 ;;
  esac
  if [ "$right" = 0 ]; then
    echo "WRONG $path ($road, $rule $want): $first" >&2
    wrong=$((wrong + 1))
  fi
done <"$cases/cases.tsv"

echo "check-textcases.sh: $((total - wrong)) of $total files read by their rule"
[ "$wrong" = 0 ]

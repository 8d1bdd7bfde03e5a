#!/bin/bash
# Every message the programs print to a sysop has its row in the
# troubleshooting table of doc/messages.md. A message is found in src/ as
# a statement that writes a line beginning "kudo: " or "kudo-show: " (on
# standard error), a red console line (ShowAndLog with colour 12) or a
# warning of the log (" - Warning: "), and a `text` built for one of them
# (a statement "std::string text = ..." followed within five lines by
# "kudo: " + text). Each string literal of such a statement with three
# words or more must appear in some row, compared in lower case with every
# character but letters and digits taken as a blank (so "…" in a row stands
# for what the program fills in between two literals).
# Usage: every_message_has_a_row_test.sh SOURCE_DIR
set -u
root=$1
normal() { tr 'A-Z' 'a-z' | sed -e 's/%[a-z]/ /g' -e 's/\\n/ /g' -e 's/[^a-z0-9]\{1,\}/ /g' -e 's/^ *//' -e 's/ *$//'; }
rows=$(grep '^|' "$root/doc/messages.md" | normal | sed 's/^/ /; s/$/ /')

failures=0 checked=0
while IFS=$'\t' read -r place literal; do
  # A printf format's conversions and line ends split a literal in pieces.
  while IFS= read -r piece; do
    fragment=$(printf '%s' "$piece" | sed 's/^kudo\(-show\)\{0,1\}: //' | normal)
    words=$(wc -w <<<"$fragment")
    ((words >= 3)) || continue
    checked=$((checked + 1))
    if ! grep -qF -- " $fragment " <<<"$rows"; then
      echo "FAIL: $place: no row of the troubleshooting table in doc/messages.md holds \"$piece\"" >&2
      failures=$((failures + 1))
    fi
  done < <(printf '%s\n' "$literal" | sed -e 's/%[a-z]/\n/g' -e 's/\\n/\n/g')
done < <(
  find "$root/src" -name '*.cpp' | sort | while read -r file; do
    awk -v file="${file#"$root"/}" '
      { line[NR] = $0 }
      END {
        for (i = 1; i <= NR; i++) {
          start = 0
          if (line[i] ~ /"kudo(-show)?: / || line[i] ~ /ShowAndLog\(state, 12,/ || line[i] ~ /" - Warning: "/) start = 1
          if (line[i] ~ /std::string text = "/) {
            for (k = i + 1; k <= i + 5 && k <= NR; k++) if (line[k] ~ /"kudo: (warning: )?" \+ text/) start = 1
          }
          if (!start) continue
          # The statement: from this line to the one ending in ";".
          statement = ""
          for (k = i; k <= NR; k++) { statement = statement " " line[k]; if (line[k] ~ /;[ \t]*(\/\/.*)?$/) break }
          gsub(/"[ \t]+"/, "", statement)  # adjacent literals are one
          while (match(statement, /"([^"\\]|\\.)*"/)) {
            print file ":" i "\t" substr(statement, RSTART + 1, RLENGTH - 2)
            statement = substr(statement, RSTART + RLENGTH)
          }
        }
      }' "$file"
  done
)
((checked > 0)) || { echo "FAIL: no message found in src/" >&2; exit 1; }
if ((failures > 0)); then
  echo "$failures message text(s) of src/ have no row; add them to the table in doc/messages.md, then run tools/docs/sync-docs" >&2
  exit 1
fi
echo "PASS: each of the $checked message texts of src/ has its row"

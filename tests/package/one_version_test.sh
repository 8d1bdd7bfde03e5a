#!/usr/bin/env bash
# One version everywhere: the project version V from CMakeLists.txt must be
# what `kudo --version` (its first line) and the banner show (V and "ß"), what the manual
# page's footer says, the Debian package's version (V~beta) and the newest
# entry of the package's changelog.
#
#   one_version_test.sh V KUDO MANUAL_PAGE CPACK_CONFIG CHANGELOG
set -uo pipefail
version=$1 kudo=$2 manual=$3 cpack_config=$4 changelog=$5
failures=0
check() {  # what, actual, expected
  if [[ $2 == "$3" ]]; then echo "ok: $1: $2"; else echo "FAIL: $1: '$2', expected '$3'"; failures=$((failures + 1)); fi
}

check "kudo --version" "$("$kudo" --version | sed -n 1p)" "kudo ${version}ß"

# The banner's first line, from a run that stops at once for want of a board.
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
check "banner" "$(cd "$empty" && "$kudo" </dev/null | head -n 1)" "KUDO ver ${version}ß"

if command -v man >/dev/null; then
  footer=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manual" 2>/dev/null | tail -n 1 | awk '{print $1, $2}')
  check "manual page footer" "$footer" "kudo ${version}ß"
else
  check "manual page .TH" "$(sed -n '1s/^\.TH KUDO 1 "[^"]*" "\([^"]*\)".*/\1/p' "$manual")" "kudo ${version}\\[ss]"
fi

check "package version" \
  "$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_VERSION "\(.*\)")$/\1/p' "$cpack_config")" "${version}~beta"
check "newest changelog entry" "$(sed -n '1s/^kudo (\([^)]*\)) .*/\1/p' "$changelog")" "${version}~beta"

exit $((failures > 0))

#!/bin/bash
# One comparison of kudo_tests_windows (the Linux build's) on the programs
# of a Windows build, under Wine in that build's prefix:
#
#   same_as_linux.sh LINUX_BUILD WINDOWS_BUILD windows64|windows32 COMPARISON
#
# Exit status 77 (skipped) where the Linux build is missing, except under
# CI=true, where every comparison must run.
set -u
linux=$1 windows=$2 build=$3 comparison=$4
program=$linux/kudo_tests_windows
if [[ ! -x $program || ! -x $linux/kudo ]]; then
  echo "SKIPPED: no Linux build in $linux to compare with (cmake --workflow --preset test)"
  [[ ${CI:-} == true ]] && exit 1
  exit 77
fi
export KUDO_BINARY=$linux/kudo WINEPREFIX=$windows/wine-prefix
if [[ $build == windows64 ]]; then export KUDO_WINDOWS64_BUILD=$windows; else export KUDO_WINDOWS32_BUILD=$windows; fi
[[ ${CI:-} == true ]] && export KUDO_WINDOWS_REQUIRED=1
exec "$program" --gtest_filter="SameAsLinux/WindowsBuild.$comparison/$build"

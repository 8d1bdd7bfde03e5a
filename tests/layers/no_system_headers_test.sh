#!/bin/bash
# Only the platform layer touches the operating system: outside src/platform/
# (main.cpp included), every file includes the C++ standard library's own
# headers and the program's headers, and no system header of any system
# (unistd.h, sys/stat.h, fcntl.h, windows.h, ...), nor a C header that the
# C++ library offers as <cname>.
# Usage: no_system_headers_test.sh SOURCE_DIR
set -u
src=$1/src

# The headers of the C++20 standard library.
standard=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution filesystem format forward_list fstream functional future initializer_list iomanip
  ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new
  numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view
  syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
  utility valarray variant vector version "

standard=${standard//$'\n'/ }

failures=0
while IFS= read -r file; do
  relative=${file#"$src"/}
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [[ $standard != *" $header "* ]]; then
        echo "FAIL: src/$relative includes <$header>, which is no C++ standard header" >&2
        failures=$((failures + 1))
      fi
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
      # The program's own headers are named from src/ (or the generated
      # folder's kernel/), never a system header in quotes.
      header=${BASH_REMATCH[1]}
      if [[ ! -e $src/$header && ! -e $src/$header.in ]]; then
        echo "FAIL: src/$relative includes \"$header\", which is not a header of the program" >&2
        failures=$((failures + 1))
      fi
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include ]]; then
      echo "FAIL: src/$relative has an include this check cannot read: $line" >&2
      failures=$((failures + 1))
    fi
  done <"$file"
done < <(find "$src" -path "$src/platform" -prune -o -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) -print |
         sort)
[ "$failures" -eq 0 ] && echo "PASS: nothing above the platform includes a system header"
[ "$failures" -eq 0 ]

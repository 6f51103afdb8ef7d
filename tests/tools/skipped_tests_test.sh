#!/bin/sh
# The test programs' main and ./handset test's list of skipped tests: a program whose tests pass
# ends with 0; one whose test skipped with 77 and a line naming the test and its reason; one with
# a skipped and a failed test with 1 (a skip hides no failure). Under CTest (SKIP_RETURN_CODE 77)
# those are passed, skipped and failed, and skipped-tests lists the skipped ones with their
# reasons, or a script's last line where it gave none.
# usage: skipped_tests_test.sh SKIPPED_TESTS SKIP_PROBE
set -e
tool=$1 probe=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "skipped_tests_test: $1" >&2; exit 1; }
run() { # FILTER: the probe's status
  status=0
  "$probe" --gtest_filter="$1" > "$dir/out" 2>&1 || status=$?
  echo $status
}
[ "$(run Probe.Passes)" = 0 ] || fail "a passing run: $(cat "$dir/out")"
[ "$(run Probe.Skips)" = 77 ] || fail "a skipped test: $(cat "$dir/out")"
grep -qx "skipped: Probe.Skips: no such device here (.*skip_probe.cpp:[0-9]*)" "$dir/out" ||
    fail "no reason line: $(cat "$dir/out")"
[ "$(run 'Probe.Skips:Probe.Fails')" = 1 ] || fail "a skip and a failure: $(cat "$dir/out")"
grep -q "^skipped: " "$dir/out" && fail "a failed run lists its skipped tests: $(cat "$dir/out")"

mkdir "$dir/src"
cat > "$dir/src/CMakeLists.txt" <<EOT
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
add_test(NAME passes COMMAND "$probe" --gtest_filter=Probe.Passes)
add_test(NAME skips COMMAND "$probe" --gtest_filter=Probe.Skips:Probe.Passes)
add_test(NAME skips_and_fails COMMAND "$probe" --gtest_filter=Probe.Skips:Probe.Fails)
add_test(NAME script_skips COMMAND sh -c "echo checking; echo no TAP device here; exit 77")
set_tests_properties(skips skips_and_fails script_skips PROPERTIES SKIP_RETURN_CODE 77)
EOT
cmake -S "$dir/src" -B "$dir/b" > "$dir/out" 2>&1 || fail "configure: $(cat "$dir/out")"
(cd "$dir/b" && ctest --output-junit results.xml > "$dir/ctest" 2>&1) && fail "ctest passed a failing test"
grep -q "skips_and_fails (Failed)" "$dir/ctest" || fail "the failure is not reported: $(cat "$dir/ctest")"
"$tool" "$dir/b/results.xml" > "$dir/out" 2>&1 || fail "skipped-tests failed: $(cat "$dir/out")"
sed 's/ (.*skip_probe.cpp:[0-9]*)$//' "$dir/out" > "$dir/got"
printf '\nskipped tests (2):\n  script_skips: no TAP device here\n  skips: Probe.Skips: no such device here\n' > "$dir/want"
cmp -s "$dir/got" "$dir/want" || fail "the list: $(cat "$dir/out")"
echo "skipped_tests_test: passed"

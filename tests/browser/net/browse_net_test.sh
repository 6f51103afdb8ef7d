#!/bin/sh
# browse net on the scripts beside this file: each script's answers against its .expected file,
# then the exit statuses of a line that is no command and of usage errors.
# usage: browse_net_test.sh BROWSE
set -u
browse=$1
dir=$(dirname "$0")/browse
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for script in "$dir"/*.script; do
    name=$(basename "$script" .script)
    "$browse" net --script "$script" > "$work/$name.out" 2> "$work/$name.err"
    rc=$?
    if [ $rc -ne 0 ] || ! diff -u "$dir/$name.expected" "$work/$name.out"; then
        echo "FAIL $name (exit $rc)"; cat "$work/$name.err"; failed=1
    fi
done
# A line that is no command ends the run with 1 and names the line; the lines before ran.
printf 'status 404\nstatus four\nstatus 406\n' > "$work/bad.script"
"$browse" net --script "$work/bad.script" > "$work/bad.out" 2> "$work/bad.err"
rc=$?
[ $rc -eq 1 ] || { echo "FAIL: a bad line exits $rc"; failed=1; }
[ "$(cat "$work/bad.out")" = "status 404 7 HTTP Error: 404 Not Found" ] || { echo "FAIL: output before the bad line"; failed=1; }
grep -q "bad.script:2:" "$work/bad.err" || { echo "FAIL: no line number"; cat "$work/bad.err"; failed=1; }
for args in "net" "net --script $work/none" "net --bogus x"; do
    # shellcheck disable=SC2086
    "$browse" $args > /dev/null 2> "$work/usage.err"
    rc=$?
    [ $rc -eq 2 ] && [ -s "$work/usage.err" ] || { echo "FAIL: '$args' exits $rc"; failed=1; }
done
"$browse" --help | grep -q "browse net --script FILE" || { echo "FAIL: --help"; failed=1; }
exit $failed

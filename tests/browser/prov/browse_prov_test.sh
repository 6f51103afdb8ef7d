#!/bin/sh
# browse prov on the scripts beside this file: each script's answers against its .expected
# file, then the exit statuses of a line that is no operation and of usage errors.
# usage: browse_prov_test.sh BROWSE
set -u
browse=$1
dir=$(dirname "$0")/browse
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for script in "$dir"/*.script; do
    name=$(basename "$script" .script)
    rm -rf "$work/root"; mkdir "$work/root"
    "$browse" prov --root "$work/root" --script "$script" > "$work/$name.out" 2> "$work/$name.err"
    rc=$?
    if [ $rc -ne 0 ] || ! diff -u "$dir/$name.expected" "$work/$name.out"; then
        echo "FAIL $name (exit $rc)"; cat "$work/$name.err"; failed=1
    fi
done
printf 'map wp cid\nfrob\nmap wp cid\n' > "$work/bad.script"
"$browse" prov --script "$work/bad.script" > "$work/bad.out" 2> "$work/bad.err"
rc=$?
[ $rc -eq 1 ] || { echo "FAIL: a bad line exits $rc"; failed=1; }
[ "$(cat "$work/bad.out")" = "key phone:client-id type chr access get,replace" ] || { echo "FAIL: output before the bad line"; failed=1; }
grep -q "bad.script:2:" "$work/bad.err" || { echo "FAIL: no line number"; cat "$work/bad.err"; failed=1; }
for args in "prov" "prov --script $work/none" "prov --root $work/none --script $work/bad.script" "prov --bogus"; do
    # shellcheck disable=SC2086
    "$browse" $args > /dev/null 2> "$work/usage.err"
    rc=$?
    [ $rc -eq 2 ] && [ -s "$work/usage.err" ] || { echo "FAIL: '$args' exits $rc"; failed=1; }
done
"$browse" --help | grep -q "browse prov" || { echo "FAIL: --help"; failed=1; }
exit $failed

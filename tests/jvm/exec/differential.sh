#!/bin/sh
# differential.sh JRUN JAVA CLASSES MAIN...: each program's stdout and exit status under jrun
# must equal those under java on the same class files; an uncaught exception must name its
# class on stderr under both. JRUN_TIME (virtual or real) chooses jrun's clock; JRUN_LIMIT
# (seconds) ends a jrun that has not finished by then, as a failure.
jrun=$1 java=$2 classes=$3
shift 3
failed=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for main in "$@"; do
    timeout "${JRUN_LIMIT:-600}" "$jrun" ${JRUN_TIME:+--time "$JRUN_TIME"} -cp "$classes" "$main" \
        > "$out/jrun.txt" 2> "$out/jrun.err"
    jrun_status=$?
    "$java" -Xss512k -cp "$classes" "$main" > "$out/java.txt" 2> "$out/java.err"
    java_status=$?
    if grep -q "Could not find or load" "$out/java.err" || [ $jrun_status -ne $java_status ] || ! cmp -s "$out/jrun.txt" "$out/java.txt"; then
        echo "FAIL $main: status jrun $jrun_status, java $java_status"
        diff "$out/java.txt" "$out/jrun.txt" | head -40
        head -20 "$out/jrun.err"
        failed=1
    elif [ $java_status -ne 0 ] && ! grep -q "^Exception in thread \"main\" $(head -1 "$out/java.err" | sed 's/.*main" //; s/:.*//')" "$out/jrun.err"; then
        echo "FAIL $main: the uncaught exception differs"
        head -3 "$out/java.err" "$out/jrun.err"
        failed=1
    else
        echo "ok $main ($(wc -l < "$out/java.txt") lines)"
    fi
done
exit $failed

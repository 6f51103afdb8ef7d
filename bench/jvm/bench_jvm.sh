#!/bin/sh
# bench_jvm: the workloads of Work.java under jrun beside java -Xint on the same class files, in
# one run: each ratio of wall times (start-up of each subtracted), their geometric mean, and
# both start-up times to the first line of a hello world.
dir=$(dirname "$0")
jrun="$dir/jrun"
classes="$dir/../bench/jvm/classes"
now() { date +%s.%N; }
elapsed() { # command... : the best of three wall times, in seconds
    best=
    for run in 1 2 3; do
        start=$(now)
        "$@" > /dev/null 2>&1
        end=$(now)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}
jrun_start=$(elapsed "$jrun" -cp "$classes" Work hello)
java_start=$(elapsed java -Xint -cp "$classes" Work hello)
printf 'start-up to hello world: jrun %.3f s, java %.3f s\n' "$jrun_start" "$java_start"
logsum=0 count=0
for w in int float calls virtual interface fields arrays alloc strings exceptions; do
    tj=$(elapsed "$jrun" -cp "$classes" Work $w)
    tv=$(elapsed java -Xint -cp "$classes" Work $w)
    rj=$(echo "r = $tj - $jrun_start; if (r < 0.001) r = 0.001; r" | bc -l)
    rv=$(echo "r = $tv - $java_start; if (r < 0.001) r = 0.001; r" | bc -l)
    ratio=$(echo "$rj / $rv" | bc -l)
    printf '%-10s jrun %7.3f s  java -Xint %7.3f s  ratio %6.2f\n' "$w" "$rj" "$rv" "$ratio"
    logsum=$(echo "$logsum + l($ratio)" | bc -l)
    count=$((count + 1))
done
printf 'geometric mean ratio: %.2f\n' "$(echo "e($logsum / $count)" | bc -l)"

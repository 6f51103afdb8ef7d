#!/bin/sh
# check-deps against small trees under the repository's own table: a tree that keeps the table
# passes, and each planted breach (a forbidden include, among them the kernel core's include of a
# driver header, a declaration of a function the simulator or the virtual machine defines, a
# declaration of another module's function, a register address outside the table of register
# blocks) fails with its file and line.
set -u
CHECK=$1
TABLE=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

tree() {
    rm -rf "$tmp/t"
    mkdir -p "$tmp/t/sim" "$tmp/t/ruda/port/time" "$tmp/t/ruda/omap/tick" "$tmp/t/ruda/arm" "$tmp/t/jvm"
    cp "$TABLE" "$tmp/t/ARCHITECTURE.md"
    printf '#pragma once\nextern "C" {\nunsigned reg_read32(unsigned addr);\n}\n' > "$tmp/t/ruda/arm/regs.h"
    printf '#include "ruda/arm/regs.h"\nextern "C" {\nunsigned reg_read32(unsigned addr) { return addr; }\n}\n' > "$tmp/t/sim/bus.cpp"
    printf '#pragma once\nvoid vm_postThreadDeath();\n' > "$tmp/t/jvm/vm_entry.h"
    printf '#pragma once\nunsigned long ticks_now();\n' > "$tmp/t/ruda/omap/tick/tick.h"
    printf '#include "ruda/omap/tick/tick.h"\nunsigned long ticks_now() { return 0; }\n' > "$tmp/t/ruda/omap/tick/tick.cpp"
    printf '#include "ruda/arm/regs.h"\nvoid timer_run() {}\n' > "$tmp/t/ruda/port/time/timer.cpp"
    printf '#include "jvm/vm_entry.h"\nvoid vm_fault() { vm_postThreadDeath(); }\n' > "$tmp/t/ruda/arm/vm_links.cpp"
}

# expect STATUS PATTERN: runs the check on the tree, compares the exit status and the output.
expect() {
    out=$("$CHECK" --root "$tmp/t" 2>&1)
    status=$?
    if [ "$status" -ne "$1" ] || ! printf '%s\n' "$out" | grep -q -- "$2"; then
        echo "FAIL ($3): status $status, want $1 with '$2'; output:"
        printf '%s\n' "$out"
        failures=$((failures + 1))
    fi
}

tree
expect 0 '' "a tree that keeps the table"

tree
sed -i '1i #include "ruda/omap/tick/tick.h"' "$tmp/t/ruda/port/time/timer.cpp"
expect 1 '^ruda/port/time/timer.cpp:1: includes ruda/omap/tick/tick.h' "portable service includes a driver header"

tree
sed -i '1i #include "ruda/omap/tick/tick.h"' "$tmp/t/ruda/arm/vm_links.cpp"
expect 1 '^ruda/arm/vm_links.cpp:1: includes ruda/omap/tick/tick.h' "kernel core includes a driver header"

tree
mkdir -p "$tmp/t/ruda/arm/boot"
printf '#include "ruda/omap/tick/tick.h"\nvoid start() { ticks_now(); }\n' > "$tmp/t/ruda/arm/boot/start.cpp"
expect 0 '' "the start names the board's drivers"

tree
printf '#include "sim/sim.h"\n' > "$tmp/t/ruda/omap/tick/tick_sim.cpp"
printf '#pragma once\n' > "$tmp/t/sim/sim.h"
expect 1 '^ruda/omap/tick/tick_sim.cpp:1: includes sim/sim.h' "driver includes the simulator"

tree
printf '#pragma once\n\nextern "C" unsigned reg_read32(unsigned addr);\n' > "$tmp/t/ruda/port/regs_copy.h"
expect 1 '^ruda/port/regs_copy.h:3: declares reg_read32, which sim/' "a second door to the simulator"

tree
printf '#pragma once\nnamespace sim {\nvoid run();\n}\n' > "$tmp/t/ruda/port/simrun.h"
expect 1 '^ruda/port/simrun.h:2: declares into the namespace sim' "the simulator's namespace"

tree
printf '#pragma once\n\n// A copy of the VM prototype.\nvoid vm_postThreadDeath();\n' > "$tmp/t/ruda/arm/vm_copy.h"
expect 1 '^ruda/arm/vm_copy.h:4: declares vm_postThreadDeath, which jvm/' "kernel copy of a VM prototype"

tree
sed -i '1i #include "jvm/runtime/gc/collect.h"' "$tmp/t/ruda/arm/vm_links.cpp"
expect 1 'includes jvm/runtime/gc/collect.h' "kernel includes a VM header other than the entry"

tree
printf '#pragma once\n\n// The tick driver, seen from the timers.\nunsigned long ticks_now();\n' > "$tmp/t/ruda/port/time/ticks_copy.h"
expect 1 '^ruda/port/time/ticks_copy.h:4: declares ticks_now, which ruda/omap/tick defines' "a header declares another module's function"

tree
printf '#pragma once\nstruct Timer {\n    void run(int a, int b);\n};\n' > "$tmp/t/ruda/port/time/timer.h"
printf '#include "ruda/port/time/timer.h"\nvoid Timer::run(int a,\n                int b) {}\n' >> "$tmp/t/ruda/port/time/timer.cpp"
printf '#include "ruda/omap/tick/tick.h"\nstruct Tick { void run(); };\nvoid Tick::run() {}\n' > "$tmp/t/ruda/omap/tick/tick_run.cpp"
expect 0 '' "a member of the same name in another module's class"

tree
printf '#pragma once\nstruct Timer {\n    void ticks_now();\n};\n' > "$tmp/t/ruda/port/time/timer.h"
expect 1 '^ruda/port/time/timer.h:3: declares ticks_now, which ruda/omap/tick defines' "a member named as another module's function, defined nowhere here"

tree
mkdir -p "$tmp/t/ruda/port/board"
printf '#pragma once\nunsigned long ticks_now();\n' > "$tmp/t/ruda/port/board/ticks.h"
expect 0 '' "an interface the board implements"

tree
mkdir -p "$tmp/t/ruda/omap/keypad"
printf '#pragma once\nunsigned long ticks_now();\n' > "$tmp/t/ruda/omap/keypad/ticks_copy.h"
expect 1 '^ruda/omap/keypad/ticks_copy.h:2: declares ticks_now, which ruda/omap/tick defines' "a header of a folder that implements an interface"

tree
printf '#include "ruda/arm/regs.h"\n// the timer block at 0xFFFEC500\nunsigned timer_base() { return 0xFFFEC500u; }\n' > "$tmp/t/ruda/omap/tick/tick_regs.cpp"
expect 1 '^ruda/omap/tick/tick_regs.cpp:3: writes the register address 0xFFFEC500u' "a register address outside the table"

if [ "$failures" -ne 0 ]; then
    echo "$failures cases failed"
    exit 1
fi
echo "all cases passed"

#!/bin/sh
# check-commands on planted scripts: a command that no package provides fails the check, and so
# does one whose package setup does not install; a minbase command passes; and the tree passes.
# usage: check_commands_test.sh CHECK_COMMANDS
set -e
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "check_commands_test: $1" >&2; exit 1; }
mkdir "$dir/scripts"
printf 'PACKAGES=(\n  sox mtools python3\n)\n' > "$dir/handset-full"
printf 'PACKAGES=(\n  mtools\n)\n' > "$dir/handset-nosox"

# A shell script, a Python script and a C++ test that call what minbase and setup provide.
cat > "$dir/scripts/fine.sh" <<'EOT'
#!/bin/sh
timeout 5 sed -n 1p "$0" | sort >/dev/null
x=$((1 + 2)); echo "${x:-usage: fine.sh}"
python3 -c "
value = 3
print(value)"
EOT
printf 'import subprocess\nsubprocess.run(["mcopy", "-V"])\n' > "$dir/scripts/fine.py"
"$check" --handset "$dir/handset-full" "$dir/scripts" > "$dir/out" 2>&1 || fail "a clean folder failed: $(cat "$dir/out")"

# A command that no package provides.
printf '#!/bin/sh\nzz-no-such-command --now\n' > "$dir/scripts/planted.sh"
if "$check" --handset "$dir/handset-full" "$dir/scripts" > "$dir/out" 2>&1; then
    fail "a script calling a command no package provides passed"
fi
grep -q "zz-no-such-command: no installed package provides it (called by .*planted.sh)" "$dir/out" ||
    fail "unexpected message: $(cat "$dir/out")"
rm "$dir/scripts/planted.sh"

# A command whose package setup does not install, called from C++ and from Python.
printf 'int f() { return system("sox -n out.wav synth 1 sine 440"); }\n' > "$dir/scripts/t.cpp"
if "$check" --handset "$dir/handset-nosox" "$dir/scripts" > "$dir/out" 2>&1; then
    fail "a test calling sox passed although setup does not install it"
fi
grep -q "sox: its package sox is neither installed by setup nor part of a minbase Debian" "$dir/out" ||
    fail "unexpected message: $(cat "$dir/out")"
"$check" --handset "$dir/handset-full" "$dir/scripts" > "$dir/out" 2>&1 || fail "sox with setup's sox failed"

# The tree itself.
"$check" > "$dir/out" 2>&1 || fail "the tree fails: $(cat "$dir/out")"
echo "check_commands_test: passed"

#!/bin/sh
# check-net-services on a planted tree: a function, a method, a type, a field, a macro-opened
# native and an expression function's text are found (stand-ins marked); a name defined
# nowhere fails unless marked open with a reason; an open mark on a defined name fails; a
# declaration or a call alone is no definition.
# usage: check_net_services_test.sh CHECK_NET_SERVICES
set -e
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/browser/x" "$dir/ruda/y" "$dir/tools" "$dir/tests"
cat > "$dir/browser/x/a.h" <<'EOT2'
struct Record {
    int fieldOne;
};
class Box {
  public:
    void open();
};
int declared_only(int v);
EOT2
cat > "$dir/browser/x/a.cpp" <<'EOT2'
int plain_function(int v) {
    return declared_only(v);
}
void Box::open() {}
static const char* kNames[] = {"Manager:Cancel"};
EOT2
cat > "$dir/browser/x/b_standin.cpp" <<'EOT2'
void standin_function() {}
EOT2
cat > "$dir/ruda/y/n.cpp" <<'EOT2'
NATIVE(int, native_answer) {
    return 0;
}
EOT2
cat > "$dir/tests/t.cpp" <<'EOT2'
void test_only() {}
EOT2
run() {
    printf '%s\n' "$@" > "$dir/tools/net-services"
    "$check" --root "$dir" > "$dir/out" 2>&1
}
run plain_function Box::open Record fieldOne native_answer Manager:Cancel standin_function
grep -q "^plain_function browser/x/a.cpp:1$" "$dir/out"
grep -q "^Box::open browser/x/a.cpp:4$" "$dir/out"
grep -q "^Record browser/x/a.h:1$" "$dir/out"
grep -q "^fieldOne browser/x/a.h:2$" "$dir/out"
grep -q "^native_answer ruda/y/n.cpp:1$" "$dir/out"
grep -q "^Manager:Cancel browser/x/a.cpp:5$" "$dir/out"
grep -q "^standin_function browser/x/b_standin.cpp:1 (stand-in)$" "$dir/out"
for missing in declared_only test_only Box::close; do
    if run plain_function "$missing"; then echo "$missing passed"; exit 1; fi
    grep -q "^$missing: defined nowhere" "$dir/out"
done
run "declared_only open waits for its module"
grep -q "^declared_only open: waits for its module$" "$dir/out"
if run "declared_only open"; then echo "an open mark without reason passed"; exit 1; fi
if run "plain_function open not yet"; then echo "a stale open mark passed"; exit 1; fi
grep -q "listed as open" "$dir/out"
if run "# only a comment"; then echo "an empty list passed"; exit 1; fi
echo ok

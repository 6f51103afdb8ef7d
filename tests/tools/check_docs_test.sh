#!/bin/sh
# check-docs on a small tree: the tree as made passes; a planted broken link, a folder of the
# folder map without its README, a program missing from the tools page, a verb ./handset does
# not have and a control device no model registers each fail with their line.
# usage: check_docs_test.sh CHECK_DOCS
set -e
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
make_tree() {
  rm -rf "$dir/t" && mkdir -p "$dir/t/docs" "$dir/t/a/b" "$dir/t/sim" "$dir/t/build/bin"
  cd "$dir/t"
  printf '# Architecture\n\n## Folder map\n\n- [`a/b`](a/b/README.md) — a module\n\n## Dependencies\n' > ARCHITECTURE.md
  printf '# a/b\n\nSee [the map](../../ARCHITECTURE.md).\n' > a/b/README.md
  printf '# T\n\n```\n./handset boot\n./handset control lcd text\nbuild/bin/sdimg --help\n```\n\nRead [tools](docs/tools.md).\n' > README.md
  printf '# Tools\n\n| `sdimg` | lists |\n' > docs/tools.md
  printf 'case "$1" in\n  boot)\n    ;;\n  control)\n    ;;\n  help|-h)\n    ;;\nesac\n' > handset
  printf 'void f() { control_register(\n    "lcd", nullptr, "text"); }\n' > sim/lcd.cpp
  : > build/bin/sdimg
  : > build/bin/sdimg_test
  : > build/bin/fuzz_sdimg
}
fail() { echo "check_docs_test: $1" >&2; exit 1; }
expect() { # WHAT MESSAGE: the check fails and says MESSAGE
  if "$check" --root "$dir/t" "$dir/t/build" 2> "$dir/out.txt"; then fail "$1 passed"; fi
  grep -qF "$2" "$dir/out.txt" || fail "$1: unexpected message: $(cat "$dir/out.txt")"
}

make_tree
"$check" --root "$dir/t" "$dir/t/build" || fail "the clean tree failed"
make_tree; printf 'See [x](docs/nowhere.md).\n' >> README.md
expect "a broken link" "check-docs: README.md: the link docs/nowhere.md leads nowhere"
make_tree; rm a/b/README.md
expect "a folder without README.md" "check-docs: ARCHITECTURE.md: the folder map's a/b has no README.md"
make_tree; : > build/bin/nandimg
expect "a tool missing from the tools page" "check-docs: docs/tools.md: the program nandimg of"
make_tree; printf '\n`./handset frobnicate`\n' >> docs/tools.md
expect "an unknown verb" "check-docs: docs/tools.md: ./handset has no verb frobnicate"
make_tree; printf '\n`./handset control toaster on`\n' >> README.md
expect "an unknown device" "check-docs: README.md: the control socket has no device toaster"
make_tree; printf '\n`build/bin/nosuch --help`\n' >> README.md
expect "an unknown program" "check-docs: README.md: build/bin has no program nosuch"
echo "check_docs_test: ok"

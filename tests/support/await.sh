# Sourced by the tests that boot an image: a wait that ends by what the handset reports (its log,
# its control socket's answers, its screen) or by a deadline generous enough for two loaded cores.
# await SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds (status 0) or SECONDS have
# passed (status 1).
await() {
  local until=$((SECONDS + $1))
  shift
  while [ $SECONDS -lt $until ]; do
    "$@" && return 0
    sleep 0.2
  done
  "$@"
}

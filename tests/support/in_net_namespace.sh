#!/bin/sh
# usage: in_net_namespace.sh COMMAND [ARG...]
# Runs COMMAND in a network namespace of its own (unshare -rn: in a user namespace too) with the
# kernel's TUN/TAP device /dev/net/tun, which the network tests bridge the handset's links to. A
# missing device node (a container made without it) is made first where this process may make one
# (root outside a user namespace) and kept when it opens; it is removed again when the kernel has
# no driver for it. Where the device does not open or no such namespace may be made, the test is
# skipped (status 77, SKIP_RETURN_CODE of handset_net_test).
if [ ! -e /dev/net/tun ] && mkdir -p /dev/net 2>/dev/null &&
    mknod -m 666 /dev/net/tun c 10 200 2>/dev/null; then
  { : <>/dev/net/tun; } 2>/dev/null || rm -f /dev/net/tun
fi
if ! { : <>/dev/net/tun; } 2>/dev/null; then
  echo "skipped: no TUN/TAP device: /dev/net/tun does not open and cannot be made here"
  exit 77
fi
if ! unshare -rn true 2>/dev/null; then
  echo "skipped: no network namespace of the test's own: unshare -rn is refused here"
  exit 77
fi
exec unshare -rn "$@"

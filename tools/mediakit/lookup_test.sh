#!/bin/sh
# mediakit os lookup against dnsmasq, in a network namespace of the test's own (run by
# tests/support/in_net_namespace.sh): the handset's USB Ethernet link bridged to a TAP device
# here, dnsmasq listening on it with the test's records. A name with one address and one with
# two come back as dnsmasq was given them (the handset's text is the first address), a name
# dnsmasq does not know fails with status 254, and dnsmasq's query log shows it was asked.
# usage: lookup_test.sh MEDIAKIT
set -e
kit=$1
command -v dnsmasq >/dev/null || { echo "no dnsmasq: ./handset setup installs it (dnsmasq-base)"; exit 1; }
[ -w /dev/net/tun ] || { echo "skipped: no TAP device (/dev/net/tun) here"; exit 77; }
tmp=$(mktemp -d)
tap=hsk$(($$ % 10000))
dns=
trap '[ -n "$dns" ] && kill $dns 2>/dev/null; rm -rf "$tmp"' EXIT
ip link set lo up
ip tuntap add dev "$tap" mode tap
ip addr add 192.168.254.2/24 dev "$tap"
ip link set "$tap" up
: > "$tmp/dnsmasq.conf" # empty: only the options below
dnsmasq --keep-in-foreground --conf-file="$tmp/dnsmasq.conf" --no-resolv --no-hosts --user=root \
    --group= --pid-file= --bind-interfaces --listen-address=192.168.254.2 --local=/test/ \
    --log-queries --log-facility="$tmp/dnsmasq.log" --host-record=one.test,10.1.2.3 \
    --host-record=two.test,10.0.0.7 --host-record=two.test,10.0.0.8 </dev/null &
dns=$!
i=0
until ss -lun | grep -q '192.168.254.2:53 '; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "dnsmasq does not listen"; exit 1; }; sleep 0.05
done
lookup() { "$kit" os lookup --tap "$tap" --dns 192.168.254.2 "$1" || true; }
one=$(lookup one.test)
echo "$one"
case "$one" in "one.test 10.1.2.3 status 0 "*) ;; *) echo "one.test: $one"; exit 1 ;; esac
two=$(lookup two.test)
echo "$two"
case "$two" in "two.test 10.0.0.7 status 0 "* | "two.test 10.0.0.8 status 0 "*) ;;
*) echo "two.test: $two"; exit 1 ;; esac
none=$(lookup none.test)
echo "$none"
case "$none" in "none.test not found status 254 "*) ;; *) echo "none.test: $none"; exit 1 ;; esac
for name in one.test two.test none.test; do
    grep -q "query\[A\] $name " "$tmp/dnsmasq.log" || { echo "dnsmasq was not asked for $name"; exit 1; }
done
echo ok

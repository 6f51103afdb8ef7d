#!/bin/sh
# browse prov push beside real peers: client provisioning documents written as XML and compiled
# by xml2wbxml, their "mac" made by openssl's HMAC-SHA1 over the WBXML bytes under the network
# PIN (or the typed PIN), pushed through the provisioning push listener and read back with
# browse config; a changed byte, a wrong key, wrong PINs, a missing "sec", a declined question
# and a refused version change nothing. wbxml2xml reads the same bytes back to the document.
# With --agent the same questions are shown and answered through the agent's application.
# kannel's OTA compiler (test_ota) writes the same document its own way (strings inline, no string
# table, a switch to the second code page for APPLICATION) and it applies alike.
# usage: browse_prov_push_test.sh BROWSE
set -u
browse=$1
ota=/usr/lib/kannel/test/test_ota
for tool in xml2wbxml wbxml2xml openssl "$ota"; do
    command -v $tool > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
type=application/vnd.wap.connectivity-wbxml

doc() { # doc NAME VERSION BODY: the XML document and its WBXML compilation
    cat > "$work/$1.xml" <<XML
<?xml version="1.0"?>
<!DOCTYPE wap-provisioningdoc PUBLIC "-//WAPFORUM//DTD PROV 1.0//EN" "http://www.wapforum.org/DTD/prov.dtd">
<wap-provisioningdoc version="$2">
$3
</wap-provisioningdoc>
XML
    xml2wbxml -o "$work/$1.wbxml" "$work/$1.xml" > /dev/null 2>&1 || fail "xml2wbxml $1"
}
mac() { # mac KEYHEX FILE
    openssl dgst -sha1 -mac HMAC -macopt "hexkey:$1" "$2" | awk '{print $NF}'
}
fresh() { # a configuration whose network PIN is "1234"
    rm -rf "$work/root"; mkdir "$work/root"
    printf 'set phone:prov.network.pin data 31323334\n' > "$work/pin.script"
    "$browse" config --root "$work/root" --script "$work/pin.script" > /dev/null
}
readback() {
    printf 'get browser:pxlogical..0.proxy-id\nget browser:pxlogical..0.pxphysical..0.pxaddr\nget phone:napdef..0.napid\nget app:application..0.appid\n' > "$work/read.script"
    "$browse" config --root "$work/root" --script "$work/read.script"
}
untouched="browser:pxlogical..0.proxy-id undefined
browser:pxlogical..0.pxphysical..0.pxaddr undefined
phone:napdef..0.napid undefined
app:application..0.appid undefined"

settings='<characteristic type="PXLOGICAL">
  <parm name="PROXY-ID" value="170.187.51.3"/>
  <parm name="NAME" value="Operator"/>
  <characteristic type="PXPHYSICAL">
    <parm name="PHYSICAL-PROXY-ID" value="PROXY 1"/>
    <parm name="PXADDR" value="170.187.51.3"/>
    <parm name="PXADDRTYPE" value="IPV4"/>
    <parm name="TO-NAPID" value="INTERNET"/>
    <characteristic type="PORT"><parm name="PORTNBR" value="9201"/></characteristic>
  </characteristic>
</characteristic>
<characteristic type="NAPDEF">
  <parm name="NAPID" value="INTERNET"/>
  <parm name="NAME" value="Operator GPRS"/>
  <parm name="BEARER" value="GSM-GPRS"/>
  <parm name="NAP-ADDRESS" value="internet"/>
  <parm name="NAP-ADDRTYPE" value="APN"/>
</characteristic>
<characteristic type="APPLICATION">
  <parm name="APPID" value="w2"/>
  <parm name="TO-PROXY" value="170.187.51.3"/>
</characteristic>'
doc settings 1.0 "$settings"
applied="browser:pxlogical..0.proxy-id string 170.187.51.3
browser:pxlogical..0.pxphysical..0.pxaddr string 170.187.51.3
phone:napdef..0.napid string INTERNET
app:application..0.appid string w2"

# The peer reads the bytes back to the same document.
wbxml2xml -o "$work/back.xml" "$work/settings.wbxml" > /dev/null 2>&1 || fail "wbxml2xml"
norm() { tr -d ' \n' < "$1" | sed 's/<?xml[^>]*>//; s/<!DOCTYPE[^>]*>//'; }
[ "$(norm "$work/settings.xml")" = "$(norm "$work/back.xml")" ] || fail "wbxml2xml round trip"

# NETWPIN: the network PIN's HMAC applies the document.
fresh
m=$(mac 31323334 "$work/settings.wbxml")
"$browse" prov push --root "$work/root" --content-type "$type; sec=0; mac=$m" \
    "$work/settings.wbxml" > "$work/out" 2>&1 || fail "NETWPIN push exits $?"
grep -qx "ui session-start OK to update network configuration?" "$work/out" || fail "no question"
grep -qx "result Update complete." "$work/out" || { fail "NETWPIN result"; cat "$work/out"; }
[ "$(readback)" = "$applied" ] || { fail "NETWPIN read back"; readback; }
# The same digits in upper case verify alike.
fresh
M=$(echo "$m" | tr a-f A-F)
"$browse" prov push --root "$work/root" --content-type "$type; sec=0; mac=$M" \
    "$work/settings.wbxml" > "$work/out" 2>&1 || fail "upper-case mac"

# kannel's compilation of the same XML, signed the same way, gives the same settings.
"$ota" -f "$work/kannel.wbxml" "$work/settings.xml" > "$work/ota.out" 2>&1 ||
    { fail "test_ota"; cat "$work/ota.out"; }
cmp -s "$work/kannel.wbxml" "$work/settings.wbxml" && fail "test_ota wrote libwbxml's bytes: no second form"
fresh
"$browse" prov push --root "$work/root" \
    --content-type "$type; sec=0; mac=$(mac 31323334 "$work/kannel.wbxml")" "$work/kannel.wbxml" \
    > "$work/out" 2>&1 || fail "kannel's WBXML push exits $?"
grep -qx "result Update complete." "$work/out" || { fail "kannel's WBXML result"; cat "$work/out"; }
[ "$(readback)" = "$applied" ] || { fail "kannel's WBXML read back"; readback; }

pinfail="result PIN entry failure. Phone configuration not changed."
# One changed byte, a wrong key, a mac of 39 digits: the PIN failure, nothing applied.
python3 -c "import sys; b=bytearray(open(sys.argv[1],'rb').read()); b[-10]^=1; open(sys.argv[2],'wb').write(b)" \
    "$work/settings.wbxml" "$work/changed.wbxml"
short=$(echo "$m" | cut -c1-39)
for case in "changed.wbxml $m" "settings.wbxml $(mac 31323335 "$work/settings.wbxml")" \
            "settings.wbxml $short" "settings.wbxml ${m}0" "settings.wbxml ${short}g"; do
    set -- $case
    fresh
    "$browse" prov push --root "$work/root" --content-type "$type; sec=0; mac=$2" "$work/$1" \
        > "$work/out" 2>&1 && fail "$1 $2 exits 0"
    grep -qx "$pinfail" "$work/out" || { fail "$1 $2: no PIN failure"; cat "$work/out"; }
    [ "$(readback)" = "$untouched" ] || fail "$1 $2 changed the configuration"
done

# USERPIN: two wrong PINs are asked again, the third try's right one applies; three wrong
# PINs end with the PIN failure.
um=$(mac "$(printf 7788 | od -An -tx1 | tr -d ' \n')" "$work/settings.wbxml")
fresh
"$browse" prov push --root "$work/root" --pin 1111 --pin 2222 --pin 7788 \
    --content-type "$type; sec=1; mac=$um" "$work/settings.wbxml" > "$work/out" 2>&1 ||
    { fail "USERPIN third try"; cat "$work/out"; }
[ "$(grep -c '^ui boot-pin' "$work/out")" = 3 ] || fail "USERPIN asked $(grep -c '^ui boot-pin' "$work/out") times"
[ "$(readback)" = "$applied" ] || fail "USERPIN read back"
fresh
"$browse" prov push --root "$work/root" --pin 1111 --pin 2222 --pin 3333 --pin 7788 \
    --content-type "$type; sec=1; mac=$um" "$work/settings.wbxml" > "$work/out" 2>&1
grep -qx "$pinfail" "$work/out" || fail "three wrong PINs"
[ "$(grep -c '^ui boot-pin' "$work/out")" = 3 ] || fail "a fourth PIN was asked"
[ "$(readback)" = "$untouched" ] || fail "three wrong PINs changed the configuration"
# USERNETWPIN: the network PIN, then the typed one.
nm=$(mac "$(printf 12347788 | od -An -tx1 | tr -d ' \n')" "$work/settings.wbxml")
fresh
"$browse" prov push --root "$work/root" --pin 7788 --content-type "$type; sec=2; mac=$nm" \
    "$work/settings.wbxml" > "$work/out" 2>&1 || { fail "USERNETWPIN"; cat "$work/out"; }

# Dropped without a question: no "sec", a "sec" beyond 3; declined; a version other than 1.0.
for ct in "$type; mac=$m" "$type; sec=4; mac=$m" "$type; sec=01; mac=$m"; do
    fresh
    "$browse" prov push --root "$work/root" --content-type "$ct" "$work/settings.wbxml" \
        > "$work/out" 2>&1
    [ "$(cat "$work/out")" = "result none" ] || { fail "'$ct' was not dropped"; cat "$work/out"; }
done
fresh
"$browse" prov push --root "$work/root" --answer no --content-type "$type; sec=0; mac=$m" \
    "$work/settings.wbxml" > "$work/out" 2>&1
grep -qx "result none" "$work/out" || fail "a declined document"
[ "$(readback)" = "$untouched" ] || fail "a declined document changed the configuration"
doc v11 1.1 "$settings"
fresh
"$browse" prov push --root "$work/root" --content-type "$type; sec=0; mac=$(mac 31323334 "$work/v11.wbxml")" \
    "$work/v11.wbxml" > "$work/out" 2>&1
grep -qx "result An error occurred. Phone configuration not changed." "$work/out" ||
    { fail "version 1.1"; cat "$work/out"; }
[ "$(readback)" = "$untouched" ] || fail "version 1.1 changed the configuration"

# --agent: the agent's own application shows the questions and the tool presses their keys:
# the question, a wrong PIN asked again, the right one, the progress and the result notice;
# the application closes once nothing is left to show, and the settings read back.
fresh
"$browse" prov push --agent --root "$work/root" --pin 1111 --pin 7788 \
    --content-type "$type; sec=1; mac=$um" "$work/settings.wbxml" > "$work/out" 2>&1 ||
    { fail "agent USERPIN exits $?"; cat "$work/out"; }
[ "$(head -n 3 "$work/out")" = "app provagentapp running
ui session-start OK to update network configuration?
key soft1" ] || { fail "agent: no question"; cat "$work/out"; }
[ "$(grep -c '^ui boot-pin' "$work/out")" = 2 ] || fail "agent: the PIN asked $(grep -c '^ui boot-pin' "$work/out") times"
grep -q "^ui progress .* Configuring phone...$" "$work/out" || fail "agent: no progress"
[ "$(tail -n 4 "$work/out")" = "ui notify Update complete.
key soft1
app provagentapp closed
result Update complete." ] || { fail "agent: no result or the application stayed"; cat "$work/out"; }
[ "$(readback)" = "$applied" ] || { fail "agent read back"; readback; }
# Declined with the question's No: nothing applied, and the application closes.
fresh
"$browse" prov push --agent --root "$work/root" --answer no \
    --content-type "$type; sec=0; mac=$m" "$work/settings.wbxml" > "$work/out" 2>&1
[ "$(cat "$work/out")" = "app provagentapp running
ui session-start OK to update network configuration?
key soft2
app provagentapp closed
result none" ] || { fail "agent: declined"; cat "$work/out"; }
[ "$(readback)" = "$untouched" ] || fail "agent: a declined document changed the configuration"

for args in "prov push" "prov push --content-type $type" "prov push --content-type $type $work/none" \
            "prov push --answer maybe --content-type $type $work/settings.wbxml"; do
    # shellcheck disable=SC2086
    "$browse" $args > /dev/null 2> "$work/usage.err"
    rc=$?
    [ $rc -eq 2 ] && [ -s "$work/usage.err" ] || fail "'$args' exits $rc"
done
exit $failed

#!/usr/bin/env python3
"""Pages through a secure WAP gateway: the secure layer's Python peer (wtls_peer.py relay) on
127.0.0.1:9203 in front of kannel's bearerbox and wapbox (plain WSP on 9201) with a Python
origin, fetched by `browse fetch --proxy wsps://127.0.0.1:9203` (a secure
service on the secure port).

- A deck over the secure session: status 200 and the compiled deck's content type; the peer
  saw a full handshake (our Finished verified) and relayed our WSP datagrams.
- A missing page: status 404 over the same kind of session.
- "device:key-exch": answered, once the secure session stands, with a redirect (302) to the
  home page; with the header "type: anon" the handshake offers anonymous key exchanges only.

usage: wsp_secure_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import importlib.util
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

BROWSE = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "wsp_kannel_peer", os.path.join(HERE, "..", "netwap", "wsp_kannel_peer_test.py"))
kannel_peer = importlib.util.module_from_spec(spec)
spec.loader.exec_module(kannel_peer)


def fetch(url, *extra):
    return subprocess.run([BROWSE, "fetch", "--proxy", "wsps://127.0.0.1:9203", *extra, url],
                          capture_output=True, timeout=120)


def main():
    for tool in ("/usr/sbin/bearerbox", "/usr/sbin/wapbox"):
        if not os.access(tool, os.X_OK):
            print(f"skipped: {tool} missing (./handset setup installs kannel)")
            return 77
    try:
        import cryptography  # noqa: F401
    except ImportError:
        print("skipped: python3-cryptography missing")
        return 77
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp(prefix="wsp-secure-")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), kannel_peer.Origin)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    kannel = kannel_peer.gateway.Gateway(work)
    relay = subprocess.Popen([sys.executable, os.path.join(HERE, "wtls_peer.py"), "relay", "9203",
                              work, "9201"], stdout=subprocess.PIPE, text=True)
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL", what)

    try:
        check(relay.stdout.readline().strip() == "ready", "the peer did not start")
        for _ in range(3):
            got = fetch(base + "/deck.wml")
            if got.returncode == 0:
                break
            time.sleep(1)
        out = got.stdout.decode(errors="replace").split("\n")
        check(got.returncode == 0 and out[0] == "status 200",
              f"deck: {got.returncode} {out[:3]} {got.stderr[-400:]!r}")
        check("header Content-Type: application/vnd.wap.wmlc" in out, f"deck content type: {out[:6]}")
        got = fetch(base + "/missing")
        out = got.stdout.decode(errors="replace").split("\n")
        check(out[0] == "status 404", f"missing page: {out[:3]} {got.stderr[-300:]!r}")
        # The key exchange: once the secure session stands, the request is answered with a
        # redirect to the home page.
        config = os.path.join(work, "home.config")
        with open(config, "w") as f:
            f.write(f"browser:homepage {base}/deck.wml\n")
        got = fetch("device:key-exch", "--config", config)
        out = got.stdout.decode(errors="replace").split("\n")
        check(got.returncode == 0 and out[0] == "status 302" and
              f"header Location: {base}/deck.wml" in out,
              f"key exchange: {got.returncode} {out[:4]} {got.stderr[-400:]!r}")
        log = open(os.path.join(work, "log")).read()
        # The user's anonymous key exchange ("type=anon"): the handshake offers anonymous
        # suites alone (without trusted roots a plain one does too: the agent's own tests tell
        # the two apart), and the request is answered as before.
        got = fetch("device:key-exch", "--config", config, "--header", "type: anon")
        out = got.stdout.decode(errors="replace").split("\n")
        check(got.returncode == 0 and out[0] == "status 302",
              f"anonymous key exchange: {got.returncode} {out[:4]} {got.stderr[-400:]!r}")
        log = open(os.path.join(work, "log")).read()
        offers = [line.split(" ", 1)[1] for line in log.split("\n") if line.startswith("offered_kx ")]
        anon_ids = {"1", "2", "3", "4", "5", "6", "7"}
        check(offers and set(offers[-1].split(",")) <= anon_ids,
              f"the anonymous key exchange offered more than anonymous ids: {offers[-1:]}")
        check("client_finished ok" in log, f"no verified Finished in the peer's log: {log[-600:]}")
        check("relayed 1" in log, "nothing relayed")
        check("error" not in log, f"the peer failed: {log[-600:]}")
    finally:
        relay.kill()
        relay.wait()
        kannel.stop()
        server.shutdown()
    if failures:
        print("log kept in", work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""fetch_auth_peer.py BROWSE DIR: browse fetch with --user and --store against Python's
http.server asking Basic credentials, on 127.0.0.1 (ports 80 and 8080) in the network namespace
the test runs in. The server counts its 401s: two URLs of the realm in one run cost one 401 (the
second is answered from the credential store), a later run with the same --store costs none,
wrong credentials are not kept, an entry for a host with a port does not answer the host
without one, and the password appears neither in the output nor in the stored files. A Digest
realm (MD5, qop=auth, domain "/d/") on port 8081, checked here with hashlib: the first URL is
answered with --user, a second one under the domain from the store, one outside it not at all."""
import base64
import hashlib
import http.server
import os
import re
import shutil
import subprocess
import sys
import threading

BROWSE, WORK = sys.argv[1], sys.argv[2]
USER, PASSWORD = 'alice', 'pa55-w0rd'
GOOD = 'Basic ' + base64.b64encode(f'{USER}:{PASSWORD}'.encode()).decode()
counts = {'401': 0, 'served': 0}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.headers.get('Authorization') != GOOD:
            counts['401'] += 1
            self.send_response(401)
            self.send_header('WWW-Authenticate', 'Basic realm="Room"')
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        counts['served'] += 1
        body = f'page {self.path}\n'.encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class DigestHandler(http.server.BaseHTTPRequestHandler):
    REALM, NONCE = 'Vault', 'dcd98b7102dd2f0e8b11d0f600bfb0c093'

    def log_message(self, *args):
        pass

    def answered(self):
        value = self.headers.get('Authorization') or ''
        if not value.startswith('Digest '):
            return False
        p = dict((k, v1 or v2) for k, v1, v2 in
                 re.findall(r'(\w+)=(?:"([^"]*)"|([^\s,]+))', value[7:]))
        if p.get('username') != USER or p.get('realm') != self.REALM or \
                p.get('nonce') != self.NONCE or p.get('uri') != self.path or p.get('qop') != 'auth':
            return False
        ha1 = md5(f'{USER}:{self.REALM}:{PASSWORD}')
        ha2 = md5(f'GET:{self.path}')
        want = md5(f'{ha1}:{self.NONCE}:{p.get("nc")}:{p.get("cnonce")}:auth:{ha2}')
        return p.get('response') == want

    def do_GET(self):
        if not self.answered():
            counts['401'] += 1
            self.send_response(401)
            self.send_header('WWW-Authenticate', f'Digest realm="{self.REALM}", '
                             f'nonce="{self.NONCE}", qop="auth", domain="/d/", algorithm=MD5')
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        counts['served'] += 1
        body = f'page {self.path}\n'.encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


failures = []


def check(what, ok):
    print(('ok   ' if ok else 'FAIL ') + what)
    if not ok:
        failures.append(what)


def fetch(*args):
    out = subprocess.run([BROWSE, 'fetch'] + list(args), capture_output=True, timeout=60)
    text = out.stdout.decode(errors='replace') + out.stderr.decode(errors='replace')
    check('no password in the output of ' + ' '.join(args), PASSWORD not in text)
    return out.returncode, out.stdout.decode(errors='replace')


def run(name, *args):
    counts['401'] = counts['served'] = 0
    rc, out = fetch(*args)
    return rc, out, dict(counts)


def main():
    subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=False)
    servers = []
    for port, handler in ((80, Handler), (8080, Handler), (8081, DigestHandler)):
        try:
            s = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
        except OSError as e:
            print(f'skipped: cannot listen on port {port}: {e}')
            return 77
        threading.Thread(target=s.serve_forever, daemon=True).start()
        servers.append(s)
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    store = os.path.join(WORK, 'store')
    a, b, c = ('http://127.0.0.1:8080/' + p for p in ('a', 'b', 'c'))

    rc, out, n = run('first', a, b, '--user', f'{USER}:{PASSWORD}', '--store', store)
    check('two URLs of the realm: exit 0', rc == 0)
    check('two URLs of the realm: one 401, both served', n == {'401': 1, 'served': 2})
    check('the first answered with --user, once', out.count('answered 401 with --user') == 1)
    check('both bodies printed', 'page /a\n' in out and 'page /b\n' in out)
    check('one "fetch URL" line each', out.count('fetch http://127.0.0.1:8080/') == 2)
    stored = b''.join(open(os.path.join(r, f), 'rb').read()
                      for r, _, fs in os.walk(store) for f in fs)
    check('the store holds the user name', USER.encode() in stored)
    check('the store never holds the password in the clear', PASSWORD.encode() not in stored)

    rc, out, n = run('again', c, '--store', store)
    check('a later run with the store: no 401', rc == 0 and n == {'401': 0, 'served': 1})

    rc, out, n = run('portless', 'http://127.0.0.1/a', '--store', store)
    check('an entry for a host with a port does not answer the host without one',
          n == {'401': 1, 'served': 0} and 'status 401' in out and 'answered' not in out)

    wrong = os.path.join(WORK, 'wrong')
    rc, out, n = run('wrong', a, '--user', f'{USER}:nope', '--store', wrong)
    check('wrong credentials: tried once, refused', n == {'401': 2, 'served': 0}
          and 'status 401' in out)
    rc, out, n = run('after wrong', a, '--store', wrong)
    check('wrong credentials are not offered again', n == {'401': 1, 'served': 0}
          and 'answered' not in out)

    digest = os.path.join(WORK, 'digest')
    d1, d2, outside = ('http://127.0.0.1:8081/' + p for p in ('d/a', 'd/b?x=1', 'e/a'))
    rc, out, n = run('digest', d1, d2, '--user', f'{USER}:{PASSWORD}', '--store', digest)
    check('Digest: both URLs served', rc == 0 and n['served'] == 2 and
          'page /d/a\n' in out and 'page /d/b?x=1\n' in out)
    # The second URL's challenge is answered from the store by the request layer itself, which
    # sends it again before the tool sees a 401.
    check('Digest: the first answered with --user, the second from the store',
          out.count('answered 401 with --user') == 1 and n['401'] == 2 and
          'status 401' not in out)
    rc, out, n = run('digest outside', outside, '--store', digest)
    check('Digest: a URL outside the domain is not answered from the store',
          n == {'401': 1, 'served': 0} and 'answered' not in out)

    rc, out = fetch(a, '--user', 'no-colon')
    check('--user without a colon is a usage error', rc == 2)
    for s in servers:
        s.shutdown()
    return 1 if failures else 0


sys.exit(main())

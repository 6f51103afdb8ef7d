#!/usr/bin/env python3
"""fetch_auth_servers_peer.py BROWSE WORK: browse fetch with --user and --store answering the
challenges of real servers on 127.0.0.1, in the network namespace the test runs in: nginx with
auth_basic over a password file made by htpasswd, and apache2 with mod_auth_digest (MD5,
qop=auth) over a file made by htdigest. The servers' own access logs say what they answered:
two URLs of nginx's realm in one run cost one 401 and are both served, the bodies printed equal
the files, and the entry kept for the host with its port does not answer the same host without
one; apache serves both URLs of its Digest domain, the second answered from the store. The
password appears neither in the output nor in the store. Exits 77 (skipped) without nginx,
apache2, htpasswd or htdigest."""
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import time

BROWSE, WORK = sys.argv[1], sys.argv[2]
USER, PASSWORD = 'alice', 'pa55-w0rd'
NGINX_PORT, APACHE_PORT = 8096, 8097

failures = []


def check(what, ok, detail=''):
    print(('ok   ' if ok else 'FAIL ') + what + ('' if ok else f': {detail}'))
    if not ok:
        failures.append(what)


def tool(name):
    for path in (shutil.which(name), f'/usr/sbin/{name}', f'/usr/bin/{name}'):
        if path and os.path.exists(path):
            return path
    return None


def htdigest(path, realm):
    """htdigest asks the password twice on its terminal: answer it through a pty."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(tool('htdigest'), ['htdigest', '-c', path, realm, USER])
    seen, answered = b'', 0
    for _ in range(50):  # the prompts come at once; bounded in any case
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            break
        try:
            data = os.read(fd, 256)
        except OSError:
            break
        if not data:
            break
        seen += data
        while answered < seen.count(b'assword:'):
            os.write(fd, PASSWORD.encode() + b'\n')
            answered += 1
    os.close(fd)
    return os.waitpid(pid, 0)[1] == 0


def wait_port(port):
    for _ in range(300):  # up to 30 s on a loaded machine
        try:
            socket.create_connection(('127.0.0.1', port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.1)
    return False


def log_lines(path, count):
    """The access log once it holds count lines (servers log a request after it ended)."""
    lines = []
    for _ in range(100):
        if os.path.exists(path):
            with open(path) as f:
                lines = [line.split() for line in f if line.strip()]
        if len(lines) >= count:
            break
        time.sleep(0.05)
    return lines


def fetch(*args):
    out = subprocess.run([BROWSE, 'fetch'] + list(args), capture_output=True, timeout=120)
    text = out.stdout + out.stderr
    check('no password in the output of ' + ' '.join(args), PASSWORD.encode() not in text)
    return out.returncode, out.stdout


def stored_bytes(store):
    return b''.join(open(os.path.join(r, f), 'rb').read()
                    for r, _, fs in os.walk(store) for f in fs)


def nginx_conf(site, log):
    tmp = os.path.join(WORK, 'ntmp')
    os.makedirs(tmp)
    return f"""daemon off; master_process off; user root root; pid {WORK}/nginx.pid;
error_log {WORK}/nginx-error.log;
events {{ worker_connections 16; }}
http {{ include /etc/nginx/mime.types;
  log_format st '$server_port $request_uri $status';
  access_log {log} st;
  client_body_temp_path {tmp}; proxy_temp_path {tmp}; fastcgi_temp_path {tmp};
  uwsgi_temp_path {tmp}; scgi_temp_path {tmp};
  server {{ listen 127.0.0.1:{NGINX_PORT}; listen 127.0.0.1:80; root {site};
    location /r/ {{ auth_basic "Room"; auth_basic_user_file {WORK}/htpasswd; }}
  }}
}}
"""


def apache_conf(site, log):
    return f"""ServerRoot /usr/lib/apache2
ServerName 127.0.0.1
PidFile {WORK}/apache.pid
Mutex file:{WORK}
Listen 127.0.0.1:{APACHE_PORT}
LoadModule mpm_prefork_module modules/mod_mpm_prefork.so
LoadModule authz_core_module modules/mod_authz_core.so
LoadModule authz_user_module modules/mod_authz_user.so
LoadModule authn_core_module modules/mod_authn_core.so
LoadModule authn_file_module modules/mod_authn_file.so
LoadModule auth_digest_module modules/mod_auth_digest.so
LoadModule mime_module modules/mod_mime.so
TypesConfig /etc/mime.types
ErrorLog {WORK}/apache-error.log
LogFormat "%{{local}}p %U %>s" st
CustomLog {log} st
DocumentRoot {site}
<Location /d/>
  AuthType Digest
  AuthName "Vault"
  AuthDigestDomain /d/
  AuthDigestProvider file
  AuthUserFile {WORK}/htdigest
  Require valid-user
</Location>
"""


def body_of(out, text):
    data = text.encode()
    return b'body %d\n' % len(data) + data in out


def run_nginx(site):
    log = os.path.join(WORK, 'nginx-access.log')
    conf = os.path.join(WORK, 'nginx.conf')
    with open(conf, 'w') as f:
        f.write(nginx_conf(site, log))
    made = subprocess.run([tool('htpasswd'), '-b', '-c', os.path.join(WORK, 'htpasswd'), USER,
                           PASSWORD], capture_output=True)
    check('htpasswd made the password file', made.returncode == 0, made.stderr)
    proc = subprocess.Popen([tool('nginx'), '-e', os.path.join(WORK, 'nginx-error.log'), '-c',
                             conf, '-p', WORK], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        check('nginx listens', wait_port(NGINX_PORT) and wait_port(80))
        store = os.path.join(WORK, 'basic-store')
        a, b = (f'http://127.0.0.1:{NGINX_PORT}/r/{n}.txt' for n in ('a', 'b'))
        rc, out = fetch(a, b, '--user', f'{USER}:{PASSWORD}', '--store', store)
        check('nginx: two URLs of the realm served', rc == 0 and body_of(out, 'basic a\n')
              and body_of(out, 'basic b\n'), out[-600:])
        check('nginx: the first answered with --user, once',
              out.count(b'answered 401 with --user') == 1, out[-600:])
        lines = log_lines(log, 3)
        check('nginx logs one 401, then both URLs served', lines == [
            [str(NGINX_PORT), '/r/a.txt', '401'], [str(NGINX_PORT), '/r/a.txt', '200'],
            [str(NGINX_PORT), '/r/b.txt', '200']], lines)
        check('the store never holds the password in the clear',
              PASSWORD.encode() not in stored_bytes(store))
        rc, out = fetch('http://127.0.0.1/r/a.txt', '--store', store)
        lines = log_lines(log, 4)
        check('an entry for a host with a port does not answer the host without one',
              b'status 401' in out and b'answered' not in out
              and lines[3:] == [['80', '/r/a.txt', '401']], (out[-400:], lines))
    finally:
        proc.terminate()
        proc.wait()


def run_apache(site):
    log = os.path.join(WORK, 'apache-access.log')
    conf = os.path.join(WORK, 'apache.conf')
    with open(conf, 'w') as f:
        f.write(apache_conf(site, log))
    check('htdigest made the password file', htdigest(os.path.join(WORK, 'htdigest'), 'Vault'))
    # One process in the foreground: the namespace maps no user for a child to switch to.
    proc = subprocess.Popen([tool('apache2'), '-X', '-f', conf], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        check('apache listens', wait_port(APACHE_PORT))
        store = os.path.join(WORK, 'digest-store')
        a, b = (f'http://127.0.0.1:{APACHE_PORT}/d/{n}.txt' for n in ('a', 'b'))
        rc, out = fetch(a, b, '--user', f'{USER}:{PASSWORD}', '--store', store)
        check('apache: both URLs of the Digest domain served', rc == 0
              and body_of(out, 'digest a\n') and body_of(out, 'digest b\n'), out[-600:])
        # The second URL's challenge (a nonce of its own) is answered from the store by the
        # request layer before the tool sees a 401.
        check('apache: the first answered with --user, the second from the store',
              out.count(b'answered 401 with --user') == 1 and b'status 401' not in out,
              out[-600:])
        lines = log_lines(log, 4)
        check('apache logs a 401 and a 200 for each URL', sorted(map(tuple, lines)) == sorted([
            (str(APACHE_PORT), '/d/a.txt', '401'), (str(APACHE_PORT), '/d/a.txt', '200'),
            (str(APACHE_PORT), '/d/b.txt', '401'), (str(APACHE_PORT), '/d/b.txt', '200')]),
            lines)
        check('the Digest store never holds the password in the clear',
              PASSWORD.encode() not in stored_bytes(store))
    finally:
        proc.terminate()
        proc.wait()


def main():
    missing = [t for t in ('nginx', 'apache2', 'htpasswd', 'htdigest') if not tool(t)]
    if missing or not os.path.exists('/usr/lib/apache2/modules/mod_auth_digest.so'):
        print('skipped: not installed: ' + ' '.join(missing or ['mod_auth_digest']))
        return 77
    subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=False)
    shutil.rmtree(WORK, ignore_errors=True)
    site = os.path.join(WORK, 'site')
    for sub, kind in (('r', 'basic'), ('d', 'digest')):
        os.makedirs(os.path.join(site, sub))
        for n in ('a', 'b'):
            with open(os.path.join(site, sub, n + '.txt'), 'w') as f:
                f.write(f'{kind} {n}\n')
    run_nginx(site)
    run_apache(site)
    print('passed' if not failures else f'{len(failures)} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

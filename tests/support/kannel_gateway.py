#!/usr/bin/env python3
"""kannel's WAP gateway on 127.0.0.1 for the tests and benchmarks that fetch through it: the
bearerbox (its wapbox port 13002, WDP on 127.0.0.1, so a WSP session on UDP 9201) and the wapbox,
their configuration and logs in a work folder. Run it inside a network namespace of your own.

As a module: `Gateway(work)` starts both boxes; `stop_wapbox()`/`start_wapbox()` restart the
wapbox alone; `stop()` ends both. `missing()` names the first box that is not installed.

As a program, for the benchmark scripts:
  kannel_gateway.py start [--owner PID] WORK WWW [LOG_LEVEL]
serves the folder WWW over HTTP on 127.0.0.1 (a free port; .wml as text/vnd.wap.wml) and starts
the gateway with its files in WORK, in a process of its own; prints the origin's port once both
are up, then returns. The process ends them when the owner (by default the caller; a script gives
its own $$) ends without a stop.
  kannel_gateway.py stop WORK
stops that process and both boxes, and returns once they are gone."""
import functools
import http.server
import os
import secrets
import signal
import socket
import subprocess
import sys
import threading
import time

BEARERBOX = "/usr/sbin/bearerbox"
WAPBOX = "/usr/sbin/wapbox"
WAPBOX_PORT = 13002


def missing():
    for tool in (BEARERBOX, WAPBOX):
        if not os.access(tool, os.X_OK):
            return tool
    return None


def listening(port, tries=100):
    for _ in range(tries):
        s = socket.socket()
        try:
            s.connect(("127.0.0.1", port))
            return True
        except OSError:
            time.sleep(0.1)
        finally:
            s.close()
    return False


class Gateway:
    def __init__(self, work, log_level=1):
        self.work = work
        self.conf = os.path.join(work, "kannel.conf")
        # Nothing here uses the admin port; its password is new each run, not one in the tree.
        with open(self.conf, "w") as f:
            f.write(f"""group = core
admin-port = 13000
admin-password = {secrets.token_hex(16)}
wapbox-port = {WAPBOX_PORT}
wdp-interface-name = "127.0.0.1"
box-allow-ip = "127.0.0.1"
log-file = "{work}/bearerbox.log"
log-level = {log_level}

group = wapbox
bearerbox-host = "127.0.0.1"
log-file = "{work}/wapbox.log"
log-level = {log_level}
syslog-level = none
""")
        self.wapbox = None
        self.bearerbox = subprocess.Popen([BEARERBOX, self.conf], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        if not listening(WAPBOX_PORT):
            self.stop()
            raise RuntimeError("the bearerbox does not listen for the wapbox")
        self.start_wapbox()
        # A box that ended found its ports taken (another gateway's, which answers in its place).
        for name, p in (("bearerbox", self.bearerbox), ("wapbox", self.wapbox)):
            if p.poll() is not None:
                self.stop()
                raise RuntimeError(f"the {name} ended (status {p.returncode}); see {work}/{name}.log")

    def start_wapbox(self):
        self.wapbox = subprocess.Popen([WAPBOX, self.conf], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        # The wapbox meets the bearerbox a moment after it starts.
        time.sleep(1.5)

    def stop_wapbox(self):
        self.wapbox.send_signal(signal.SIGTERM)
        self.wapbox.wait(timeout=30)

    def stop(self):
        for p in (self.wapbox, self.bearerbox):
            if p and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


class _Files(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".wml": "text/vnd.wap.wml"}

    def log_message(self, *args):
        pass


def _alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except OSError:
        return True


def _serve(work, www, log_level, ready, owner):
    """The started process: the origin and the gateway until SIGTERM, or until the process that
    asked for them (owner) has gone without stopping them; writes the port to ready."""
    stopped = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stopped.set())
    pid_file = os.path.join(work, "gateway.pid")
    with open(pid_file, "w") as f:
        f.write(str(os.getpid()))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(_Files, directory=www))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    gateway = None
    try:
        try:
            gateway = Gateway(work, log_level)
        except RuntimeError as e:
            os.write(ready, f"error {e}\n".encode())
            return 1
        os.write(ready, f"{server.server_address[1]}\n".encode())
        os.close(ready)
        while not stopped.wait(1) and _alive(owner):
            pass
    finally:
        if gateway:
            gateway.stop()
        server.shutdown()
        os.unlink(pid_file)
    return 0


def start(work, www, log_level, owner):
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        # The caller reads our stdout to its end: the started process keeps none of it.
        null = os.open(os.devnull, os.O_RDWR)
        log = os.open(os.path.join(work, "gateway.log"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        os.dup2(null, 0)
        os.dup2(log, 1)
        os.dup2(log, 2)
        os._exit(_serve(work, www, log_level, write_end, owner))
    os.close(write_end)
    with os.fdopen(read_end) as r:
        line = r.readline().strip()
    if not line.isdigit():
        print(f"kannel_gateway: {line[6:] if line.startswith('error ') else 'the gateway did not start'}",
              file=sys.stderr)
        stop(work)
        return 1
    print(line)
    return 0


def stop(work):
    pid_file = os.path.join(work, "gateway.pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError):
        return 0
    # The process removes its pid file once both boxes are gone (each has 30 s to end).
    for _ in range(700):
        if not os.path.exists(pid_file):
            return 0
        time.sleep(0.1)
    os.kill(pid, signal.SIGKILL)
    print("kannel_gateway: the gateway did not stop", file=sys.stderr)
    return 1


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__.split("As a program, for the benchmark scripts:\n", 1)[1])
        return 0
    if len(argv) > 1 and argv[1] == "start":
        args = argv[2:]
        owner = os.getppid()
        if len(args) > 1 and args[0] == "--owner" and args[1].isdigit():
            owner = int(args[1])
            args = args[2:]
        if len(args) in (2, 3) and (len(args) == 2 or args[2].isdigit()):
            return start(args[0], args[1], int(args[2]) if len(args) == 3 else 1, owner)
    if len(argv) == 3 and argv[1] == "stop":
        return stop(argv[2])
    print("usage: kannel_gateway.py start [--owner PID] WORK WWW [LOG_LEVEL] | stop WORK", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

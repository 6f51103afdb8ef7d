#!/usr/bin/env python3
"""kannel's WAP gateway on 127.0.0.1 for the tests and benchmarks that fetch through it: the
bearerbox (its wapbox port 13002, WDP on 127.0.0.1, so a WSP session on UDP 9201) and the wapbox,
their configuration and logs in a work folder. Run it inside a network namespace of your own.

As a module: `Gateway(work)` starts both boxes; `stop_wapbox()`/`start_wapbox()` restart the
wapbox alone; `stop()` ends both. `missing()` names the first box that is not installed.
`Gateway(work, ppg=True)` adds the push proxy gateway (PAP on 127.0.0.1:18080, path
/cgi-bin/wap-push.cgi, trusted push initiators from 127.0.0.1), ready when the constructor
returns. `Gateway(work, fake_smsc=PORT)` adds a fake SMSC link on that port and starts kannel's
fakesmsc on it (one text message of its own a second to the unused smsbox; what it is sent it
prints to WORK/smsc.out). `Gateway(work, fake_smsc=PORT, smsbox=True)` also runs the smsbox with
its HTTP interface on 127.0.0.1:13013 (sendsms and sendota) for the user `sendsms_user` with the
password `sendsms_password` (new each run).

As a program, for the benchmark scripts and the C++ tests:
  kannel_gateway.py start [--owner PID] [--port PORT] [--ppg] [--fake-smsc PORT] WORK WWW [LOG_LEVEL]
serves the folder WWW over HTTP on 127.0.0.1 (a free port unless --port; .wml as
text/vnd.wap.wml) and starts the gateway with its files in WORK, in a process of its own; prints
the origin's port once all is up, then returns. The process ends them when the owner (by default
the caller; a script gives its own $$) ends without a stop.
  kannel_gateway.py restart-wapbox WORK
stops that gateway's wapbox and starts a new one, and returns once the new one runs.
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
FAKESMSC = "/usr/lib/kannel/test/fakesmsc"
SMSBOX = "/usr/sbin/smsbox"
WAPBOX_PORT = 13002
SENDSMS_PORT = 13013
PPG_PORT = 18080
PPG_URL = f"http://127.0.0.1:{PPG_PORT}/cgi-bin/wap-push.cgi"


def missing(fake_smsc=False, smsbox=False):
    for tool in (BEARERBOX, WAPBOX) + ((FAKESMSC,) if fake_smsc else ()) + ((SMSBOX,) if smsbox else ()):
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
    def __init__(self, work, log_level=1, ppg=False, fake_smsc=None, smsbox=False):
        self.work = work
        self.conf = os.path.join(work, "kannel.conf")
        self.ppg = ppg
        self.wapbox = self.smsc = self.smsbox = None
        self.sendsms_user = "tester"
        self.sendsms_password = secrets.token_hex(8)
        self.wapbox_runs = 0
        core_smsbox = "smsbox-port = 13001\n" if fake_smsc else ""
        smsc = (f"""
group = smsc
smsc = fake
smsc-id = fake
host = 127.0.0.1
port = {fake_smsc}

group = smsbox
bearerbox-host = "127.0.0.1"
""" if fake_smsc else "")
        if fake_smsc and smsbox:
            smsc += f"""sendsms-port = {SENDSMS_PORT}
sendsms-interface = "127.0.0.1"
log-file = "{work}/smsbox.log"
log-level = {log_level}

group = sendsms-user
username = {self.sendsms_user}
password = {self.sendsms_password}
user-allow-ip = "127.0.0.1"
max-messages = 10
concatenation = true
"""
        push = (f"""
group = ppg
ppg-port = {PPG_PORT}
ppg-url = /cgi-bin/wap-push.cgi
concurrent-pushes = 10
users = 10
trusted-pi = true
ppg-allow-ip = "127.0.0.1"
""" if ppg else "")
        # Nothing here uses the admin port; its password is new each run, not one in the tree.
        with open(self.conf, "w") as f:
            f.write(f"""group = core
admin-port = 13000
admin-password = {secrets.token_hex(16)}
wapbox-port = {WAPBOX_PORT}
{core_smsbox}wdp-interface-name = "127.0.0.1"
box-allow-ip = "127.0.0.1"
log-file = "{work}/bearerbox.log"
log-level = {log_level}
{smsc}{push}
group = wapbox
bearerbox-host = "127.0.0.1"
log-file = "{work}/wapbox.log"
log-level = {log_level}
syslog-level = none
""")
        self.bearerbox = subprocess.Popen([BEARERBOX, self.conf], stdout=self._out("bb.out"),
                                          stderr=subprocess.STDOUT)
        # The wapbox connects once, so the bearerbox must listen for it first.
        if not listening(WAPBOX_PORT):
            self.stop()
            raise RuntimeError("the bearerbox does not listen for the wapbox")
        if fake_smsc:
            if not listening(fake_smsc):
                self.stop()
                raise RuntimeError("the bearerbox does not listen for the SMSC")
            self.smsc = subprocess.Popen([FAKESMSC, "-H", "127.0.0.1", "-r", str(fake_smsc), "-m", "-1",
                                          "-i", "1000", "100 200 text nothing"],
                                         stdout=self._out("smsc.out"), stderr=subprocess.STDOUT)
        if fake_smsc and smsbox:
            self.smsbox = subprocess.Popen([SMSBOX, self.conf], stdout=self._out("sb.out"),
                                           stderr=subprocess.STDOUT)
            if not listening(SENDSMS_PORT):
                self.stop()
                raise RuntimeError(f"the smsbox does not listen; see {work}/smsbox.log")
        try:
            self.start_wapbox()
        except RuntimeError:
            self.stop()
            raise
        # A box that ended found its ports taken (another gateway's, which answers in its place).
        for name, p in (("bearerbox", self.bearerbox), ("wapbox", self.wapbox)):
            if p.poll() is not None:
                self.stop()
                raise RuntimeError(f"the {name} ended (status {p.returncode}); see {work}/{name}.log")

    def _out(self, name):
        # The child keeps its own descriptor; Popen is handed this one and it closes with the
        # object once the call returns.
        return open(os.path.join(self.work, name), "w")

    def start_wapbox(self):
        # Each run's own output (wb.out, then wb2.out, ...), so a restart keeps the first.
        self.wapbox_runs += 1
        name = "wb.out" if self.wapbox_runs == 1 else f"wb{self.wapbox_runs}.out"
        self.wapbox = subprocess.Popen([WAPBOX, self.conf], stdout=self._out(name),
                                       stderr=subprocess.STDOUT)
        # The wapbox meets the bearerbox a moment after it starts; its push proxy listens then.
        time.sleep(1.5)
        if self.ppg and not listening(PPG_PORT):
            raise RuntimeError(f"the push proxy gateway does not listen; see {self.work}/wapbox.log")

    def stop_wapbox(self):
        self.wapbox.send_signal(signal.SIGTERM)
        self.wapbox.wait(timeout=30)

    def stop(self):
        for p in (self.wapbox, self.smsbox, self.smsc, self.bearerbox):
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


def _serve(work, www, options, ready, owner):
    """The started process: the origin and the gateway until SIGTERM, or until the process that
    asked for them (owner) has gone without stopping them; writes the port to ready. SIGUSR1
    restarts the wapbox and then writes the number of wapbox runs to WORK/wapbox.runs."""
    stopped = threading.Event()
    restart = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stopped.set())
    signal.signal(signal.SIGUSR1, lambda *_: restart.set())
    server = http.server.ThreadingHTTPServer(("127.0.0.1", options["port"]),
                                             functools.partial(_Files, directory=www))
    pid_file = os.path.join(work, "gateway.pid")
    with open(pid_file, "w") as f:
        f.write(str(os.getpid()))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    gateway = None
    try:
        try:
            gateway = Gateway(work, options["log_level"], ppg=options["ppg"],
                              fake_smsc=options["fake_smsc"])
        except RuntimeError as e:
            os.write(ready, f"error {e}\n".encode())
            return 1
        os.write(ready, f"{server.server_address[1]}\n".encode())
        os.close(ready)
        while not stopped.wait(1) and _alive(owner):
            if restart.is_set():
                restart.clear()
                gateway.stop_wapbox()
                gateway.start_wapbox()
                runs = os.path.join(work, "wapbox.runs")
                with open(runs + ".new", "w") as f:
                    f.write(str(gateway.wapbox_runs))
                os.replace(runs + ".new", runs)
    finally:
        if gateway:
            gateway.stop()
        server.shutdown()
        os.unlink(pid_file)
    return 0


def start(work, www, options, owner):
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
        code = 1
        try:
            code = _serve(work, www, options, write_end, owner)
        finally:
            os._exit(code)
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


def _gateway_pid(work):
    try:
        with open(os.path.join(work, "gateway.pid")) as f:
            return int(f.read())
    except (OSError, ValueError):
        return None


def restart_wapbox(work):
    pid = _gateway_pid(work)
    if pid is None:
        print("kannel_gateway: no gateway runs in " + work, file=sys.stderr)
        return 1
    runs = os.path.join(work, "wapbox.runs")

    def count():
        try:
            with open(runs) as f:
                return int(f.read())
        except (OSError, ValueError):
            return 1

    before = count()
    os.kill(pid, signal.SIGUSR1)
    # The old wapbox has 30 s to end, the new one 1.5 s to meet the bearerbox.
    for _ in range(350):
        if count() > before:
            return 0
        if _gateway_pid(work) is None:
            break
        time.sleep(0.1)
    print("kannel_gateway: the wapbox did not restart", file=sys.stderr)
    return 1


def stop(work):
    pid = _gateway_pid(work)
    if pid is None:
        return 0
    try:
        os.kill(pid, signal.SIGTERM)
    except OSError:
        return 0
    # The process removes its pid file once both boxes are gone (each has 30 s to end).
    pid_file = os.path.join(work, "gateway.pid")
    for _ in range(700):
        if not os.path.exists(pid_file):
            return 0
        time.sleep(0.1)
    os.kill(pid, signal.SIGKILL)
    print("kannel_gateway: the gateway did not stop", file=sys.stderr)
    return 1


USAGE = ("usage: kannel_gateway.py start [--owner PID] [--port PORT] [--ppg] [--fake-smsc PORT] "
         "WORK WWW [LOG_LEVEL] | restart-wapbox WORK | stop WORK")


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__.split("As a program, for the benchmark scripts and the C++ tests:\n", 1)[1])
        return 0
    if len(argv) > 1 and argv[1] == "start":
        args = argv[2:]
        owner = os.getppid()
        options = {"port": 0, "ppg": False, "fake_smsc": None, "log_level": 1}
        while args and args[0].startswith("--"):
            if args[0] == "--ppg":
                options["ppg"] = True
                args = args[1:]
                continue
            if len(args) < 2 or not args[1].isdigit():
                break
            if args[0] == "--owner":
                owner = int(args[1])
            elif args[0] == "--port":
                options["port"] = int(args[1])
            elif args[0] == "--fake-smsc":
                options["fake_smsc"] = int(args[1])
            else:
                break
            args = args[2:]
        if not any(a.startswith("--") for a in args) and len(args) in (2, 3) and (
                len(args) == 2 or args[2].isdigit()):
            if len(args) == 3:
                options["log_level"] = int(args[2])
            return start(args[0], args[1], options, owner)
    if len(argv) == 3 and argv[1] == "restart-wapbox":
        return restart_wapbox(argv[2])
    if len(argv) == 3 and argv[1] == "stop":
        return stop(argv[2])
    print(USAGE, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""./handset and the web page without a handset: key, screenshot and control say that no
handset runs (no traceback), wait for a control socket that appears within the wait, send
fractional hold times in milliseconds; two builds in one tree run one after the other, the
second saying that it waits (a stand-in cmake on PATH records each build's start and end), and
boot builds only the target of what a boot needs;
the web page names every key and stops with a reason when its port is taken.

usage: handset_script_test.py ROOT"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = sys.argv[1]
HANDSET = os.path.join(ROOT, "handset")
WEBSCREEN = os.path.join(ROOT, "tools", "webscreen", "webscreen")
failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append("%s %s" % (name, detail))


def serve_once(path, delay, lines, answer=b"ok\n"):
    """A control socket at path after delay seconds that answers one line (with "ok")."""
    def run():
        time.sleep(delay)
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(path)
        s.listen(1)
        c, _ = s.accept()
        data = b""
        while not data.endswith(b"\n"):
            chunk = c.recv(100)
            if not chunk:
                break
            data += chunk
        lines.append(data.decode().strip())
        c.sendall(answer)
        c.close()
        s.close()
        os.unlink(path)
    t = threading.Thread(target=run, daemon=True)
    t.start()
    return t


with tempfile.TemporaryDirectory(prefix="handset-script-") as work:
    sock = os.path.join(work, "control.sock")
    env = dict(os.environ, HANDSET_CONTROL=sock, HANDSET_CONTROL_WAIT="0.3")

    # No handset: a sentence and status 1, for every command that talks to one.
    for cmd in (["key", "5"], ["screenshot", os.path.join(work, "s.png")], ["control", "help"]):
        p = subprocess.run([HANDSET] + cmd, env=env, capture_output=True, text=True, timeout=60)
        check("no handset: %s" % cmd, p.returncode == 1 and "no handset is running" in p.stderr
              and "Traceback" not in p.stderr, repr((p.returncode, p.stderr)))
    # A socket file that nothing listens on (a handset that stopped).
    dead = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    dead.bind(sock)
    dead.close()
    p = subprocess.run([HANDSET, "key", "5"], env=env, capture_output=True, text=True, timeout=60)
    check("stale socket", p.returncode == 1 and "nothing listens" in p.stderr, repr(p.stderr))
    os.unlink(sock)

    # A handset that comes up within the wait (a restart); hold times in milliseconds.
    for hold, sent in (("1.5s", "key 5 1500"), ("800ms", "key 5 800"), ("0.25s", "key 5 250"),
                       ("2s", "key 5 2000"), ("120", "key 5 120")):
        lines = []
        t = serve_once(sock, 0.5, lines)
        p = subprocess.run([HANDSET, "key", "5", "--hold", hold],
                           env=dict(env, HANDSET_CONTROL_WAIT="10"), capture_output=True,
                           text=True, timeout=60)
        t.join(10)
        check("hold %s" % hold, p.returncode == 0 and lines == [sent], repr((p.stderr, lines)))
    # An answer of several lines (the console's text) comes with its rows behind tabs.
    lines = []
    t = serve_once(sock, 0, lines, b"ok\t\t  Title\t one\n")
    p = subprocess.run([HANDSET, "control", "lcd", "text"], env=dict(env, HANDSET_CONTROL_WAIT="10"),
                       capture_output=True, text=True, timeout=60)
    t.join(10)
    check("control prints the rows as lines", p.returncode == 0 and lines == ["lcd text"] and
          p.stdout == "ok\n\n  Title\n one\n", repr((p.stdout, p.stderr)))
    for bad in ("1.5.2s", "fast", "-1s", "1,5s"):
        p = subprocess.run([HANDSET, "key", "5", "--hold", bad], env=env, capture_output=True,
                           text=True, timeout=60)
        check("hold %s refused" % bad, p.returncode == 2 and "--hold takes a time" in p.stderr,
              repr((p.returncode, p.stderr)))

    # Two builds at once in one tree: a stand-in cmake records when each runs.
    bin_dir = os.path.join(work, "bin")
    os.mkdir(bin_dir)
    log = os.path.join(work, "builds.log")
    release = os.path.join(work, "release")
    with open(os.path.join(bin_dir, "cmake"), "w") as f:
        # The first build runs until the test releases it; later ones end at once.
        f.write("#!/bin/sh\n"
                "echo \"$*\" >> %s.args\n"
                "case \"$1\" in --build) echo \"start $$\" >> %s\n"
                "  n=0; while [ ! -e %s ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n + 1)); done\n"
                "  echo \"end $$\" >> %s ;;\n"
                "  -S) touch \"$4/build.ninja\" ;; esac\n" % (log, log, release, log))
    os.chmod(os.path.join(bin_dir, "cmake"), 0o755)
    build_env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"],
                     HANDSET_BUILD_DIR=os.path.join(work, "tree"))
    first = subprocess.Popen([HANDSET, "build"], env=build_env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    for _ in range(600):
        if os.path.exists(log):
            break
        time.sleep(0.1)
    second = subprocess.Popen([HANDSET, "build"], env=build_env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    said = second.stderr.readline()
    open(release, "w").close()
    out1, err1 = first.communicate(timeout=60)
    out2, err2 = second.communicate(timeout=60)
    events = open(log).read().split()
    check("builds one after the other", first.returncode == 0 and second.returncode == 0 and
          events[0::2] == ["start", "end", "start", "end"] and events[1] == events[3],
          repr((events, err1, err2)))
    check("the second build says it waits", "another build is running" in said, repr(said + err2))
    builds = [line for line in open(log + ".args").read().splitlines() if line.startswith("--build")]
    check("./handset build builds everything", len(builds) == 2 and
          all("--target" not in line for line in builds), repr(builds))

    # The web page: every key has a name; a taken port stops webscreen with a reason.
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen(1)
    port = busy.getsockname()[1]
    p = subprocess.run([WEBSCREEN, "--control", sock, "--port", str(port)], capture_output=True,
                       text=True, timeout=30)
    check("webscreen on a taken port", p.returncode == 1 and "port %d on 127.0.0.1 is taken" % port
          in p.stderr and "Traceback" not in p.stderr, repr(p.stderr))
    # ./handset boot --web on that port stops before it boots (a stand-in handset in the tree).
    os.makedirs(os.path.join(work, "tree", "bin"), exist_ok=True)
    os.makedirs(os.path.join(work, "tree", "images"), exist_ok=True)
    for name in ("nand.img", "sd.img"):
        with open(os.path.join(work, "tree", "images", name), "w") as f:
            f.write("built " + name)
    booted = os.path.join(work, "booted")
    with open(os.path.join(work, "tree", "bin", "jcrvl"), "w") as f:
        f.write("#!/bin/sh\ntouch %s\necho \"$@\" > %s.args\n" % (booted, booted))
    os.chmod(os.path.join(work, "tree", "bin", "jcrvl"), 0o755)
    p = subprocess.run([HANDSET, "boot", "--web=%d" % port], env=dict(build_env, HANDSET_CONTROL=sock),
                       capture_output=True, text=True, timeout=60)
    check("boot --web on a taken port", p.returncode == 1 and "is taken" in p.stderr and
          "not booting" in p.stderr and not os.path.exists(booted), repr((p.returncode, p.stderr)))
    busy.close()
    p = subprocess.run([HANDSET, "boot", "--web=0"], env=dict(build_env, HANDSET_CONTROL=sock),
                       capture_output=True, text=True, timeout=60)
    check("boot --web on a free port", p.returncode == 0 and os.path.exists(booted) and
          "webscreen: http://127.0.0.1:" in p.stderr, repr((p.returncode, p.stderr)))
    builds = [line for line in open(log + ".args").read().splitlines() if line.startswith("--build")]
    check("./handset boot builds only what a boot needs",
          builds[2:] and all(line.endswith("--target boot") for line in builds[2:]), repr(builds))
    # The run's images: copies in build/run/ that keep what the handset wrote.
    run = os.path.join(work, "tree", "run")
    args = open(booted + ".args").read().split()
    check("boot runs on the copies in build/run/",
          args[:4] == ["--nand", os.path.join(run, "nand.img"), "--sd", os.path.join(run, "sd.img")]
          and open(os.path.join(run, "nand.img")).read() == "built nand.img", repr(args))
    with open(os.path.join(run, "nand.img"), "w") as f:
        f.write("written by the handset")
    p = subprocess.run([HANDSET, "boot", "--snapshot"], env=dict(build_env, HANDSET_CONTROL=sock),
                       capture_output=True, text=True, timeout=60)
    check("a later boot keeps the run's flash and passes the options on",
          p.returncode == 0 and open(os.path.join(run, "nand.img")).read() == "written by the handset"
          and open(booted + ".args").read().split()[4:] == ["--snapshot"], repr((p.stderr,)))
    # --image ucrvl boots the updater on the same copies; another name is refused.
    with open(os.path.join(work, "tree", "bin", "ucrvl"), "w") as f:
        f.write("#!/bin/sh\necho \"ucrvl $@\" > %s.args\n" % booted)
    os.chmod(os.path.join(work, "tree", "bin", "ucrvl"), 0o755)
    p = subprocess.run([HANDSET, "boot", "--image", "ucrvl", "--time", "virtual"],
                       env=dict(build_env, HANDSET_CONTROL=sock), capture_output=True, text=True,
                       timeout=60)
    check("boot --image ucrvl boots the updater with the options",
          p.returncode == 0 and open(booted + ".args").read().split() ==
          ["ucrvl", "--nand", os.path.join(run, "nand.img"), "--sd", os.path.join(run, "sd.img"),
           "--time", "virtual"], repr((p.returncode, p.stderr)))
    p = subprocess.run([HANDSET, "boot", "--image", "xcrvl"], env=dict(build_env, HANDSET_CONTROL=sock),
                       capture_output=True, text=True, timeout=60)
    check("boot --image of another name is refused", p.returncode == 2 and "--image takes" in p.stderr,
          repr((p.returncode, p.stderr)))
    built = os.path.join(work, "tree", "images", "nand.img")
    with open(built, "w") as f:
        f.write("built again")
    later = time.time() + 5
    os.utime(built, (later, later))
    p = subprocess.run([HANDSET, "boot"], env=dict(build_env, HANDSET_CONTROL=sock),
                       capture_output=True, text=True, timeout=60)
    # These stand-in images carry no format stamp: a new one of unknown format takes the copy's
    # place, and what the handset wrote is kept beside it.
    check("a new build's image of another format replaces the run's copy, keeping it beside",
          p.returncode == 0 and open(os.path.join(run, "nand.img")).read() == "built again" and
          os.path.exists(os.path.join(run, "nand.img.1")) and
          open(os.path.join(run, "nand.img.1")).read() == "written by the handset" and
          os.path.join(run, "nand.img.1") in p.stderr and
          open(os.path.join(run, "sd.img")).read() == "built sd.img", repr(p.stderr))
    port_file = os.path.join(work, "port")
    web = subprocess.Popen([WEBSCREEN, "--control", sock, "--port", "0", "--port-file", port_file],
                           stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(port_file):
                break
            time.sleep(0.1)
        page = urllib.request.urlopen("http://127.0.0.1:%s/" % open(port_file).read().strip(),
                                      timeout=10).read().decode()
        labels = re.findall(r'<button data-code="([^"]*)">([^<]*)</button>', page)
        named = {code: label for code, label in labels}
        check("web page keys", len(labels) == 26 and named.get("0xE0A5") == "select" and
              named.get("0xE0AF") == "power" and named.get("0xE072") == "volume -", repr(labels))
        raw = [label for code, label in labels if re.fullmatch(r"(0x)?E[0-9A-F]{3}", label)]
        check("no key labelled with its code", not raw, repr(raw))
    finally:
        web.kill()
        web.wait()

for f in failures:
    print("FAIL " + f)
print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)

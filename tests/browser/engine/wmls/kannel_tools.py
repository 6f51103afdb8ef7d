"""The WMLScript compiler and disassembler of Debian's kannel package, taken from the package's
files (installing the package would start the gateway daemons): `apt-get download kannel
libmariadb3` into DIR, then `dpkg -x`. Answers the environment and the two programs' paths, or
None when they cannot be had here."""
import glob
import os
import subprocess


def tools(directory):
    root = os.path.join(directory, "root")
    wmlsc = os.path.join(root, "usr/bin/wmlsc")
    if not os.path.exists(wmlsc):
        os.makedirs(directory, exist_ok=True)
        try:
            subprocess.run(["apt-get", "download", "kannel", "libmariadb3"], cwd=directory,
                           capture_output=True, timeout=240, check=True)
            for deb in glob.glob(os.path.join(directory, "*.deb")):
                subprocess.run(["dpkg", "-x", deb, root], check=True, capture_output=True)
        except (OSError, subprocess.SubprocessError):
            return None
    if not os.path.exists(wmlsc):
        return None
    env = dict(os.environ)
    libs = os.path.join(root, "usr/lib/x86_64-linux-gnu")
    env["LD_LIBRARY_PATH"] = libs + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    probe = subprocess.run([wmlsc, "--help"], env=env, capture_output=True)
    if b"error while loading shared libraries" in probe.stderr:
        return None
    return env, wmlsc, os.path.join(root, "usr/bin/wmlsdasm")

#!/usr/bin/env python3
"""device_apps_boot_test.py BUILD CLASSES: the port's applications on the booted image. The
program DeviceAppsTest (as its own application) starts the browser suite, registers MIME types,
launches and refreshes the cycle proxy while the suite's loop runs, and stops the suite; its
transcript must match DeviceAppsTest.expected line for line (the root application's first
activation must not have told the browser service to quit)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from booted_handset import BootedHandset, verdict  # noqa: E402

BUILD, CLASSES = sys.argv[1], sys.argv[2]
EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "programs",
                        "DeviceAppsTest.expected")


def main():
    want = open(EXPECTED).read().splitlines()
    h = BootedHandset(BUILD, "device-apps-boot-")
    h.put_app("deviceapps", CLASSES, "DeviceAppsTest")
    h.start(300)
    failure, transcript = None, []
    try:
        if not h.wait_log(want[-1].rsplit(" ", 1)[0].encode(), 200):
            failure = "the program did not end"
        log = open(h.logpath, errors="replace").read().splitlines()
        transcript = [l for l in log if any(l.startswith(w.split(":")[0] + ":") for w in want)]
        if not failure and transcript != want:
            failure = "transcript %r, want %r" % (transcript, want)
        if not failure and "Exception" in "\n".join(log):
            failure = "an exception reached the log"
    finally:
        h.stop(failure)
    return verdict("device_apps_boot", failure, transcript)


if __name__ == '__main__':
    sys.exit(main())

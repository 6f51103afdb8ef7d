"""The WMLScript compiler and disassembler of Debian's kannel package, which `./handset setup`
installs. Answers the environment and the two programs' paths, or None when they are not there
(the caller reports the test skipped)."""
import os
import shutil


def tools(directory):
    del directory  # the programs come from the installed package
    wmlsc = shutil.which("wmlsc") or "/usr/bin/wmlsc"
    wmlsdasm = shutil.which("wmlsdasm") or "/usr/bin/wmlsdasm"
    if not (os.path.exists(wmlsc) and os.path.exists(wmlsdasm)):
        return None
    return dict(os.environ), wmlsc, wmlsdasm

"""What the debugger scenario tests say to an agent: the session of tools/jdwpc
(jdwp_session.py on jdwp_wire.py), loaded from there."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "jdwpc"))
import jdwp_wire as jdwpc  # noqa: E402
from jdwp_session import *  # noqa: E402,F401,F403
from jdwp_wire import JdwpError  # noqa: E402,F401

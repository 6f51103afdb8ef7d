#!/usr/bin/env python3
"""Writes launcher_model.h: a seeded run of launches, service requests, switches and quits
through a model of the launcher written here from its rules (the stack of containers with
the front on top, the root below it, mode 1 reusing the newest running instance, mode 2
always a new one, contexts handed out lowest first, a container stacked twice closing only
when its last occurrence ends), with the front, the stack and the contexts in use after every
step, for the launcher to agree with. With --check, fails when the file is stale."""
import os
import random
import sys

MODES = {"Veltra_Proxy_App": 2, "Veltra_Cycle_Proxy_App": 1, "NqFinder": 2,
         "NqFinderPicker": 2, "NaMetaViewApp": 2, "bookmarks": 2, "editurl": 2,
         "snapshotapp": 2, "bsettings": 2, "about": 2, "browser": 1}
# The provisioning agent's application ("provagentapp") is left out: it closes itself at once
# when the agent has nothing for it to show.
# Services that launch a row under another name.
SERVICES = {"NqBrowserInvocationService": "browser", "finder": "NqFinder",
            "BrowserSettings": "bsettings", "picker-files": "NqFinderPicker"}
SEED, STEPS = 74, 400


class Model:
    def __init__(self):
        self.contexts = {1: 0, 2: 1}      # context -> container number (root 0, magic 1)
        self.names = {0: "root-app", 1: "magic-app"}
        self.next = 2
        self.stack = []
        self.front = 0

    def live(self):
        return sorted(self.contexts.values())

    def create(self, name):
        free = [c for c in range(1, 32) if c not in self.contexts]
        if not free:
            return None
        number = self.next
        self.next += 1
        self.contexts[free[0]] = number
        self.names[number] = name
        return number

    def newest(self, name):
        found = [n for n in self.contexts.values() if self.names[n] == name]
        return max(found) if found else None

    def launch(self, name):
        if name not in MODES:
            return
        ac = self.newest(name) if MODES[name] == 1 else None
        if ac is None:
            ac = self.create(name)
            if ac is None:
                return
        if ac != self.front:
            self.stack.append(ac)
        self.front = ac

    def close(self, ac):
        for c, n in list(self.contexts.items()):
            if n == ac:
                del self.contexts[c]

    def quit_front(self):
        if not self.stack:
            return
        ac = self.stack.pop()
        self.front = self.stack[-1] if self.stack else 0
        if ac not in self.stack:
            self.close(ac)

    def switch(self, position):
        if not self.stack:
            return
        ac = self.stack[position % len(self.stack)]
        i = len(self.stack) - 1 - self.stack[::-1].index(ac)
        self.stack.append(self.stack.pop(i))
        self.front = ac


def steps():
    rng = random.Random(SEED)
    names = sorted(MODES) + ["no-such-app"]
    model = Model()
    out = []
    for _ in range(STEPS):
        r = rng.random()
        if r < 0.35:
            op, arg = "launch", rng.choice(names)
            model.launch(arg)
        elif r < 0.5:
            op, arg = "service", rng.choice(sorted(SERVICES))
            model.launch(SERVICES[arg])
        elif r < 0.65:
            op, arg = "switch", str(rng.randrange(8))
            model.switch(int(arg))
        else:
            op, arg = "quit", ""
            model.quit_front()
        out.append((op, arg, model.front, list(model.stack),
                    sorted(model.contexts)))
    return out


def render():
    lines = ["// Made by make_launcher_model.py from its model of the launcher. Do not edit.",
             "#pragma once", "",
             "struct ModelStep { const char* op; const char* arg; int front; int stack_count;",
             "                   int stack[64]; unsigned contexts; };",
             "inline const ModelStep kModelSteps[] = {"]
    for op, arg, front, stack, contexts in steps():
        assert len(stack) <= 64
        bits = 1 | sum(1 << c for c in contexts)
        lines.append('    {"%s", "%s", %d, %d, {%s}, 0x%08Xu},' % (
            op, arg, front, len(stack), ", ".join(map(str, stack)), bits))
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "launcher_model.h")
    text = render()
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        with open(target) as f:
            if f.read() != text:
                print("launcher_model.h is stale: run make_launcher_model.py", file=sys.stderr)
                return 1
        return 0
    with open(target, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

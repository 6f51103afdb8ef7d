"""The Debian packages that a fresh machine has after `./handset setup`: the PACKAGES list of the
setup script, a minbase Debian (the packages of priority "required", apt, git and
ca-certificates), and everything those depend on among the installed packages; and the packages
that own a file. Shared by the checks that compare what the tree uses with that set."""
import os
import re
import subprocess
import sys

# What a minbase Debian has beside its "required" packages: a fresh clone needs git to exist.
MINBASE_EXTRA = {"apt", "git", "ca-certificates"}


def setup_packages(handset):
    try:
        with open(handset, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError as e:
        sys.exit(f"{os.path.basename(sys.argv[0])}: {handset}: {e.strerror}")
    m = re.search(r"^PACKAGES=\((.*?)^\)", text, re.S | re.M)
    if not m:
        sys.exit(f"{os.path.basename(sys.argv[0])}: no PACKAGES=( ... ) list in {handset}")
    body = "\n".join(line.split("#", 1)[0] for line in m.group(1).split("\n"))
    return set(body.split())


def installed_packages():
    """name -> (priority, [dependency alternatives], [provided names]) of every installed package."""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Package}\t${Status}\t${Priority}\t${Pre-Depends}, ${Depends}\t${Provides}\n"],
        capture_output=True, text=True, check=True).stdout
    packages = {}
    for line in out.splitlines():
        name, status, priority, depends, provides = (line.split("\t") + [""] * 5)[:5]
        if "installed" not in status.split():
            continue
        alternatives = []
        for dep in depends.split(","):
            names = [re.sub(r"[\s(:].*", "", a.strip()) for a in dep.split("|")]
            names = [n for n in names if n]
            if names:
                alternatives.append(names)
        provided = [re.sub(r"[\s(].*", "", p.strip()) for p in provides.split(",") if p.strip()]
        packages[name] = (priority, alternatives, provided)
    return packages


def allowed_packages(roots, installed):
    """The roots and everything they depend on, among the installed packages."""
    providers = {}
    for name, (_, _, provided) in installed.items():
        for p in provided:
            providers.setdefault(p, []).append(name)
    allowed, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in allowed:
            continue
        allowed.add(name)
        for real in providers.get(name, []):
            todo.append(real)
        if name in installed:
            for alternatives in installed[name][1]:
                for a in alternatives:
                    if a in installed or a in providers:
                        todo.append(a)
    return allowed


def owner_packages(paths):
    """path -> set of packages that own it (dpkg -S), trying the /usr-merged forms too."""
    candidates = {}
    for path in paths:
        forms = {path, os.path.realpath(path)}
        for f in list(forms):
            if f.startswith("/usr/"):
                forms.add(f[4:])
            elif f.startswith(("/bin/", "/sbin/", "/lib/")):
                forms.add("/usr" + f)
        candidates[path] = forms
    every = sorted({f for forms in candidates.values() for f in forms})
    out = subprocess.run(["dpkg-query", "-S"] + every, capture_output=True, text=True).stdout
    owners = {}
    for line in out.splitlines():
        if ": " not in line:
            continue
        pkgs, file = line.rsplit(": ", 1)
        owners.setdefault(file.strip(), set()).update(p.strip().split(":")[0] for p in pkgs.split(","))
    return {path: set().union(*(owners.get(f, set()) for f in forms)) for path, forms in candidates.items()}


def allowed_roots(handset, installed):
    """The packages setup installs (the PACKAGES list of the script HANDSET) and those of a
    minbase Debian; allowed_packages adds what they depend on."""
    roots = setup_packages(handset) | MINBASE_EXTRA
    return roots | {n for n, (prio, _, _) in installed.items() if prio == "required"}

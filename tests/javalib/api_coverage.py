#!/usr/bin/env python3
"""api_coverage.py CLASSES MEMBERS EXCLUSIONS: every public member of Java 1.4 that MEMBERS lists
("class name descriptor", derived once from javap on the JDK's classes and cut to what Java 1.4
had) must be declared by the class in CLASSES (the class library's class files) or inherited
from its superclasses and interfaces, unless EXCLUSIONS names it ("class name descriptor" or
"class *", each with its reason after a '#')."""
import os
import re
import subprocess
import sys


def members(classes, name, cache):
    """(name, descriptor) pairs of a class and its ancestors in the class library, or None."""
    if name in cache:
        return cache[name]
    path = os.path.join(classes, name.replace('.', '/') + '.class')
    if not os.path.exists(path):
        cache[name] = None
        return None
    out = subprocess.run(['javap', '-public', '-s', path], capture_output=True, text=True).stdout
    found, parents, decl = set(), [], None
    for line in out.split('\n'):
        s = line.strip()
        m = re.match(r'^.*?(?:class|interface) [\w.$]+(.*)\{$', s)
        if m and not s.startswith('descriptor'):
            rest = m.group(1)
            for word in ('extends', 'implements'):
                part = re.search(word + r' ([\w.$, ]+?)(?: implements| extends|$)', rest)
                if part:
                    parents += [p.strip() for p in part.group(1).split(',')]
            continue
        if s.startswith('descriptor:'):
            if decl:
                found.add((decl, s.split(' ', 1)[1]))
            decl = None
        elif s.endswith(';'):
            d = s.split('(')[0] if '(' in s else s.rstrip(';')
            decl = d.split()[-1]
            if decl == name or decl == name.split('.')[-1]:
                decl = '<init>'
    if name != 'java.lang.Object':
        parents.append('java.lang.Object')
    cache[name] = found
    for p in parents:
        inherited = members(classes, p, cache)
        if inherited:
            found |= set(m for m in inherited if m[0] != '<init>')
    return found


def main():
    classes, listing, exclusions = sys.argv[1:4]
    excluded, whole = set(), set()
    for line in open(exclusions):
        line = line.split('#')[0].strip()
        if not line:
            continue
        parts = line.split()
        if parts[1] == '*':
            whole.add(parts[0])
        else:
            excluded.add(tuple(parts))
    cache, missing, total = {}, [], 0
    for line in open(listing):
        cls, name, desc = line.split()
        total += 1
        if cls in whole or (cls, name, desc) in excluded:
            continue
        have = members(classes, cls, cache)
        if have is None or (name, desc) not in have:
            missing.append(line.strip())
    for m in missing:
        print('missing', m)
    print('%d of %d members present, %d missing' % (total - len(missing), total, len(missing)))
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())

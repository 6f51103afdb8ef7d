#!/usr/bin/env python3
"""A second configure of an unchanged tree leaves every file the build reads as it was.

usage: reconfigure_test.py SOURCE_DIR

Configures SOURCE_DIR into a new folder twice and fails, naming them, when the second configure
wrote any file again that is not CMake's own record of the configuration (a file written again
is newer than what the build made from it, so the next build makes all of that again and
relinks whatever links it).
"""
import os
import shutil
import subprocess
import sys
import tempfile

# CMake's own files, rewritten by every configure; the build's steps do not read them.
CMAKE_OWN = {'CMakeCache.txt', 'build.ninja', 'compile_commands.json'}


def snapshot(root):
    files = {}
    for dirpath, _dirs, names in os.walk(root):
        for name in names:
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            # As ninja sees it: a link made again to the same file is the same input.
            try:
                st = os.stat(path)
            except FileNotFoundError:
                st = os.lstat(path)
            files[rel] = (st.st_mtime_ns, st.st_size)
    return files


def ignored(rel):
    if rel in CMAKE_OWN or rel.startswith('CMakeFiles' + os.sep):
        return True
    # Scratch copies that a configure writes before replacing the real file only if it changed.
    return rel.endswith('.new')


def configure(source, build):
    r = subprocess.run(['cmake', '-S', source, '-B', build, '-G', 'Ninja',
                        '-DCMAKE_BUILD_TYPE=RelWithDebInfo'],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        print(r.stdout)
        sys.exit('reconfigure_test: configuring %s failed' % source)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    source = os.path.abspath(sys.argv[1])
    build = tempfile.mkdtemp(prefix='reconfigure-')
    try:
        configure(source, build)
        first = snapshot(build)
        configure(source, build)
        second = snapshot(build)
    finally:
        shutil.rmtree(build, ignore_errors=True)
    rewritten = sorted(rel for rel, stamp in second.items()
                       if rel in first and first[rel] != stamp and not ignored(rel))
    # The check itself: the first configure made the build's inputs, so it saw some of them.
    inputs = [rel for rel in first if not ignored(rel)]
    if len(inputs) < 100:
        sys.exit('reconfigure_test: only %d files after a configure' % len(inputs))
    if rewritten:
        print('files written again by a configure that changed nothing:')
        for rel in rewritten:
            print('  ' + rel)
        sys.exit(1)
    print('reconfigure_test: %d files, none written again' % len(inputs))


if __name__ == '__main__':
    main()

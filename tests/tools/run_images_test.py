#!/usr/bin/env python3
"""./handset boot's run images across rebuilds, with the build's real image tools and default
images in a tree of the test's own (a stand-in cmake builds nothing; the launcher only prints its
help): a file a person wrote into the run's flash stays through a rebuild that made new default
images, while the run's copy gets the new build's system part (a changed application archive, the
paged code); a default image of another format takes the copy's place and the old copy is kept as
IMAGE.1, and the message says where; the SD copy stays through a rebuild of the same format.

usage: run_images_test.py ROOT BUILD"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
NANDIMG = os.path.join(BUILD, "bin", "nandimg")
KERNEL = 0xC0000  # the paged code's place in the flash image (czpack)
failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append("%s %s" % (name, detail))


def nandimg(*args, data=None):
    p = subprocess.run([NANDIMG] + list(args), input=data, capture_output=True, timeout=120)
    return p.returncode, p.stdout


def file_of(image, path):
    rc, out = nandimg("get", image, "0", path)
    return out if rc == 0 else None


def content(path):
    """The file's bytes, None when there is none."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def region(path, at, n):
    with open(path, "rb") as f:
        f.seek(at)
        return f.read(n)


def newer(path, seconds):
    t = os.stat(path).st_mtime + seconds
    os.utime(path, (t, t))


with tempfile.TemporaryDirectory(prefix="run-images-") as work:
    tree = os.path.join(work, "tree")
    images, bin_dir, stand_in = (os.path.join(tree, "images"), os.path.join(tree, "bin"),
                                 os.path.join(work, "stand-in"))
    for d in (images, bin_dir, stand_in):
        os.makedirs(d)
    for name in ("nand.img", "nand.img.format", "sd.img", "sd.img.format"):
        shutil.copy(os.path.join(BUILD, "images", name), images)
    for tool in ("nandimg", "czpack", "jcrvl"):
        os.symlink(os.path.join(BUILD, "bin", tool), os.path.join(bin_dir, tool))
    open(os.path.join(tree, "build.ninja"), "w").close()
    with open(os.path.join(stand_in, "cmake"), "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(os.path.join(stand_in, "cmake"), 0o755)
    env = dict(os.environ, PATH=stand_in + ":" + os.environ["PATH"], HANDSET_BUILD_DIR=tree,
               HANDSET_CONTROL=os.path.join(work, "control.sock"))
    run = os.path.join(tree, "run")
    run_nand, run_sd = os.path.join(run, "nand.img"), os.path.join(run, "sd.img")
    default_nand = os.path.join(images, "nand.img")

    def boot():
        p = subprocess.run([os.path.join(ROOT, "handset"), "boot", "--help"], env=env,
                           capture_output=True, text=True, timeout=300)
        return p.returncode, p.stderr

    rc, err = boot()
    check("the first boot copies the default images", rc == 0 and
          content(run_nand) == content(default_nand) and
          content(run_nand + ".format") == content(default_nand + ".format"),
          repr((rc, err)))
    # A person's file, and what an older build left: another application archive, other paged
    # code, a written SD card.
    mine = b"a person's note\n" * 100
    check("a person's file written", nandimg("mkdir", run_nand, "0", "/mine")[0] == 0 and
          nandimg("put", run_nand, "0", "/mine/note.txt", data=mine)[0] == 0)
    nandimg("put", run_nand, "0", "/jre/lib/ext/apps.jar", data=b"an older build's archive")
    with open(run_nand, "r+b") as f:
        f.seek(KERNEL)
        f.write(bytes(4096))  # the compressed code's header, directory and first pages
    with open(run_sd, "r+b") as f:
        f.seek(1 << 20)
        f.write(b"written on the card")
    sd_before = content(run_sd)

    # A rebuild with new default images of the same format: a new application archive.
    apps = b"the new build's archive"
    nandimg("put", default_nand, "0", "/jre/lib/ext/apps.jar", data=apps)
    newer(default_nand, 5)
    newer(os.path.join(images, "sd.img"), 5)
    rc, err = boot()
    check("a rebuild keeps the person's file", rc == 0 and
          file_of(run_nand, "/mine/note.txt") == mine, repr((rc, err)))
    check("a rebuild puts the new system files on the kept flash",
          file_of(run_nand, "/jre/lib/ext/apps.jar") == apps, repr(err))
    check("a rebuild puts the new paged code on the kept flash",
          region(run_nand, KERNEL, 4096) == region(default_nand, KERNEL, 4096))
    check("a rebuild says the flash was kept", run_nand + " kept" in err, repr(err))
    check("a rebuild keeps the SD card", content(run_sd) == sd_before)
    check("nothing set aside while the format holds",
          not os.path.exists(run_nand + ".1") and not os.path.exists(run_sd + ".1"),
          repr(sorted(os.listdir(run))))
    rc, err = boot()
    check("a boot without a rebuild leaves the images alone", rc == 0 and "kept" not in err and
          file_of(run_nand, "/mine/note.txt") == mine, repr(err))

    # A rebuild whose flash image has another format: the new copy takes the place, the old one
    # is kept beside it, and the message says where.
    stamp = content(default_nand + ".format").decode()
    with open(default_nand + ".format", "w") as f:
        f.write(stamp.replace("nand format ", "nand format 9", 1))
    newer(default_nand, 10)
    rc, err = boot()
    check("another format: the old flash kept as nand.img.1",
          rc == 0 and file_of(run_nand + ".1", "/mine/note.txt") == mine, repr((rc, err)))
    check("another format: a copy of the new default image in its place",
          content(run_nand) == content(default_nand) and
          content(run_nand + ".format") == content(default_nand + ".format"))
    check("another format: the message names where the old flash is",
          run_nand + ".1" in err and "format" in err, repr(err))
    check("another format: the SD card stays", content(run_sd) == sd_before)
    # Again: the next old copy goes to the next free number.
    with open(default_nand + ".format", "w") as f:
        f.write(stamp.replace("nand format ", "nand format 8", 1))
    newer(default_nand, 15)
    rc, err = boot()
    check("a second change of format keeps the copy before as nand.img.2",
          rc == 0 and os.path.exists(run_nand + ".2") and
          file_of(run_nand + ".1", "/mine/note.txt") == mine and "nand.img.2" in err, repr(err))
    # The SD card's format.
    with open(os.path.join(images, "sd.img.format"), "w") as f:
        f.write("sd format 9\n")
    newer(os.path.join(images, "sd.img"), 20)
    rc, err = boot()
    check("another SD format: the old card kept as sd.img.1",
          rc == 0 and content(run_sd + ".1") == sd_before and "sd.img.1" in err,
          repr(err))

for f in failures:
    print("FAIL " + f)
print("run_images_test:", "%d failure(s)" % len(failures) if failures else "passed")
sys.exit(1 if failures else 0)

import com.veltra.io.FatFile;
import com.veltra.io.FfsFile;
import com.veltra.io.RamFile;
import com.veltra.io.Volume;
import java.io.*;

/**
 * The file natives' edges on the card (/sd), the user flash volume (/ffs1) and the RAM volume:
 * roots, long paths, skips and reads at the end, attributes, errors and their messages, cached
 * entries of removed files, paths that would leave their volume. Leaves files for mtools to
 * check (see files_test.py).
 */
public class FileEdges {
    static void write(String path, String text) throws IOException {
        FileOutputStream out = new FileOutputStream(path);
        out.write(text.getBytes("ISO8859_1"));
        out.close();
    }

    static String read(String path) throws IOException {
        FileInputStream in = new FileInputStream(path);
        byte[] b = new byte[in.available()];
        int n = in.read(b);
        in.close();
        return new String(b, 0, n < 0 ? 0 : n, "ISO8859_1");
    }

    static Throwable openIn(String path) {
        try {
            new FileInputStream(path).close();
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    static String repeat(char c, int n) {
        StringBuffer b = new StringBuffer();
        while (n-- > 0) b.append(c);
        return b.toString();
    }

    static void roots() {
        File[] roots = File.listRoots();
        String names = "";
        for (int i = 0; i < roots.length; i++) names += roots[i].getPath() + " ";
        Check.eq("roots", names, "/sd /ffs0 /ffs1 /ramfs ");
        Check.eq("card root exists", new File("/sd").exists(), true);
        Check.eq("card root directory", new File("/sd").isDirectory(), true);
        FatFile root = new FatFile(Volume.card(), "");
        Check.eq("empty path exists", root.exists(), true);
        Check.eq("empty path directory", root.isDirectory(), true);
        Check.eq("top lists the volumes", new File("/").list().length, 4);
    }

    static void longPaths() {
        String name = repeat('n', 256);
        String p = "/sd/" + repeat('d', 3) + "/" + name; // 260 characters on the volume
        Check.eq("260 characters absent", new File(p).exists(), false);
        Throwable t = openIn(p);
        Check.raised("260 characters open", t, "java.io.FileNotFoundException",
                     "/sd/ddd/" + name + " (Invalid file name (bad characters or too long))");
    }

    static void endsOfFiles() throws IOException {
        write("/sd/105.bin", repeat('x', 105));
        FileInputStream in = new FileInputStream("/sd/105.bin");
        Check.eq("skip 100", in.skip(100), 100);
        Check.eq("skip past the end", in.skip(10), 5);
        Check.eq("available at the end", in.available(), 0);
        Check.eq("read at the end", in.read(), -1);
        Check.eq("read 0 at the end", in.read(new byte[2], 0, 0), 0);
        Check.eq("skip negative", in.skip(-3), 0);
        in.close();
        String[] files = {"/sd/rf.bin", "/ffs1/rf.bin", "/ramfs/rf.bin"};
        for (int i = 0; i < files.length; i++) {
            write(files[i], repeat('r', 200));
            RandomAccessFile r = new RandomAccessFile(files[i], "r");
            r.seek(150);
            Throwable got = null;
            try {
                r.readFully(new byte[100]);
            } catch (Throwable e) {
                got = e;
            }
            Check.raised("read fully past the end " + files[i], got, "java.io.EOFException", null);
            r.seek(200);
            Check.eq("read at the end " + files[i], r.read(), -1);
            r.close();
        }
    }

    static void errors() throws IOException {
        new File("/sd/dir").mkdir();
        Check.raised("directory opened for reading", openIn("/sd/dir"),
                     "java.io.FileNotFoundException", "/sd/dir (Is a directory)");
        Check.raised("missing file", openIn("/sd/none.txt"), "java.io.FileNotFoundException",
                     "/sd/none.txt (No such file or directory)");
        Throwable t = null;
        try {
            new RandomAccessFile("/ramfs/none.bin", "r");
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("RAM read-only random access of a missing file", t,
                     "java.io.FileNotFoundException", "/ramfs/none.bin (No such file or directory)");
        Check.eq("no file made by it", new File("/ramfs/none.bin").exists(), false);

        String[] files = {"/sd/pos.bin", "/ffs1/pos.bin", "/ramfs/pos.bin"};
        String[] negative = {"position argument is negative", "Negative seek offset",
                             "position argument is negative"};
        String[] negativeLength = {"length argument is negative", "Invalid argument",
                                   "length argument is negative"};
        for (int i = 0; i < files.length; i++) {
            RandomAccessFile r = new RandomAccessFile(files[i], "rw");
            r.write(new byte[10]);
            t = null;
            try {
                r.seek(-1);
            } catch (Throwable e) {
                t = e;
            }
            Check.raised("seek -1 " + files[i], t, "java.io.IOException", negative[i]);
            t = null;
            try {
                r.setLength(-1);
            } catch (Throwable e) {
                t = e;
            }
            Check.raised("setLength -1 " + files[i], t, "java.io.IOException", negativeLength[i]);
            // Beyond 4 GB: refused, never taken by its low word (which would be 5).
            t = null;
            try {
                r.seek(0x100000005L);
            } catch (Throwable e) {
                t = e;
            }
            Check.raised("seek beyond 4 GB " + files[i], t, "java.io.IOException",
                         "position argument is too large");
            Check.eq("position kept " + files[i], r.getFilePointer(), 10);
            t = null;
            try {
                r.setLength(0x100000003L);
            } catch (Throwable e) {
                t = e;
            }
            Check.raised("setLength beyond 4 GB " + files[i], t, "java.io.IOException",
                         "length argument is too large");
            Check.eq("length kept " + files[i], r.length(), 10);
            t = null;
            try {
                r.read(new byte[4], 3, 2);
            } catch (Throwable e) {
                t = e;
            }
            Check.raised("read out of bounds " + files[i], t,
                         "java.lang.IndexOutOfBoundsException", null);
            r.close();
            FileOutputStream out = new FileOutputStream(files[i]);
            t = null;
            try {
                out.write(new byte[8], 5, 10);
            } catch (Throwable e) {
                t = e;
            }
            Check.raised("write out of bounds " + files[i], t,
                         "java.lang.ArrayIndexOutOfBoundsException", null);
            out.close();
            Check.eq("nothing written " + files[i], new File(files[i]).length(), 0);
        }
    }

    static void attributes() throws IOException {
        write("/sd/attr.txt", "attributes");
        FatFile f = new FatFile(Volume.card(), "attr.txt");
        Check.eq("FAT plain", f.getAttributes(), 6);
        Throwable t = null;
        try {
            f.grantAttributes(1 | 8);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("FAT grant 1", t, "java.io.IOException", "invalid attribute");
        Check.eq("nothing written after invalid attribute", f.getAttributes(), 6);
        t = null;
        try {
            f.revokeAttributes(2 | 4);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("FAT revoke 2", t, "java.io.IOException", "invalid attribute");
        Check.eq("still writable", new File("/sd/attr.txt").canWrite(), true);
        Check.eq("FAT set read-only", new File("/sd/attr.txt").setReadOnly(), true);
        Check.eq("FAT read-only word", f.getAttributes(), 2);
        Check.eq("FAT read-only cannot write", new File("/sd/attr.txt").canWrite(), false);
        Check.eq("FAT read-only still reads", new File("/sd/attr.txt").canRead(), true);
        Check.eq("FAT grant writable", f.grantAttributes(4), true);
        Check.eq("FAT writable again", f.getAttributes(), 6);
        Check.eq("FAT grant hidden", f.grantAttributes(8), true);
        Check.eq("FAT hidden", new File("/sd/attr.txt").isHidden(), true);
        Check.eq("FAT revoke writable", f.revokeAttributes(4), true);
        Check.eq("FAT read-only hidden", f.getAttributes(), 2 | 8);

        write("/ffs1/attr.txt", "attributes");
        FfsFile g = new FfsFile(Volume.flash(1), "attr.txt");
        Check.eq("FFS plain", g.getAttributes() & 14, 6);
        Check.eq("FFS grant hidden", g.grantAttributes(8), true);
        Check.eq("FFS hidden", new File("/ffs1/attr.txt").isHidden(), true);
        Check.eq("FFS revoke readable", g.revokeAttributes(2), true);
        Check.eq("FFS not readable", new File("/ffs1/attr.txt").canRead(), false);
        Check.raised("FFS open of an unreadable file", openIn("/ffs1/attr.txt"),
                     "java.io.FileNotFoundException", "/ffs1/attr.txt (file is not readable)");
        Check.eq("FFS grant readable", g.grantAttributes(2), true);
        Check.eq("FFS set read-only", g.setReadOnly(), true);
        Check.eq("FFS read-only", g.getAttributes() & 14, 2 | 8);

        write("/ramfs/attr.txt", "attributes");
        RamFile h = new RamFile(Volume.ram(), "attr.txt");
        Check.eq("RAM plain", h.getAttributes(), 6);
        Check.eq("RAM grant hidden answers false", h.grantAttributes(8), false);
        Check.eq("RAM hidden", new File("/ramfs/attr.txt").isHidden(), true);
        Check.eq("RAM revoke writable answers false", h.revokeAttributes(4), false);
        Check.eq("RAM read-only", h.getAttributes(), 2 | 8);
    }

    static void times() throws IOException {
        write("/sd/stamp.txt", "stamp");
        File f = new File("/sd/stamp.txt");
        Check.eq("FAT set time", f.setLastModified(1300000001000L), true);
        Check.eq("FAT time in two-second steps", f.lastModified(), 1300000000000L);
        Check.eq("FAT time from a new object", new File("/sd/stamp.txt").lastModified(),
                 1300000000000L);
        write("/sd/old.txt", "old");
        new File("/sd/old.txt").setLastModified(1000L);
        Check.eq("FAT time before 1980", new File("/sd/old.txt").lastModified(), 315532800000L);
        File g = new File("/ffs1/stamp.txt");
        write("/ffs1/stamp.txt", "stamp");
        Check.eq("FFS time", g.setLastModified(1300000001000L) && g.lastModified() == 1300000001000L, true);
        File h = new File("/ramfs/stamp.txt");
        write("/ramfs/stamp.txt", "stamp");
        Check.eq("RAM time", h.setLastModified(1300000001999L) && h.lastModified() == 1300000001000L, true);
    }

    static void cachedEntries() throws IOException {
        String[] roots = {"/sd", "/ffs1", "/ramfs"};
        for (int i = 0; i < roots.length; i++) {
            write(roots[i] + "/gone.txt", "gone");
            File a = new File(roots[i] + "/gone.txt"), b = new File(roots[i] + "/gone.txt");
            Check.eq("cached " + roots[i], a.exists() && a.length() == 4, true);
            Check.eq("deleted by another " + roots[i], b.delete(), true);
            Check.eq("removed entry seen " + roots[i], a.exists(), false);
            Check.eq("removed entry length " + roots[i], a.length(), 0);
            write(roots[i] + "/gone.txt", "back again");
            Check.eq("made again " + roots[i], a.length(), 10);
            new File(roots[i] + "/empty").mkdir();
            Check.eq("empty directory lists nothing " + roots[i],
                     new File(roots[i] + "/empty").list().length, 0);
        }
    }

    static void renames() throws IOException {
        write("/sd/r1.txt", "renamed");
        new File("/sd/rdir").mkdir();
        Check.eq("FAT rename into a directory", new File("/sd/r1.txt").renameTo(new File("/sd/rdir/r2.txt")), true);
        Check.eq("FAT renamed content", read("/sd/rdir/r2.txt"), "renamed");
        Check.eq("FAT old name gone", new File("/sd/r1.txt").exists(), false);
        write("/sd/r3.txt", "other");
        Check.eq("FAT rename onto an existing file", new File("/sd/r3.txt").renameTo(new File("/sd/rdir/r2.txt")), false);
        Check.eq("rename across volumes", new File("/sd/r3.txt").renameTo(new File("/ramfs/r3.txt")), false);
        write("/ramfs/r1.txt", "renamed");
        Check.eq("RAM rename", new File("/ramfs/r1.txt").renameTo(new File("/ramfs/r2.txt")), true);
        Check.eq("RAM renamed content", read("/ramfs/r2.txt"), "renamed");
        write("/ffs1/r1.txt", "renamed");
        Check.eq("FFS rename", new File("/ffs1/r1.txt").renameTo(new File("/ffs1/r2.txt")), true);
        Check.eq("FFS renamed content", read("/ffs1/r2.txt"), "renamed");
        Throwable t = null;
        try {
            new FatFile(Volume.card(), "r3.txt").renameTo(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("rename to null", t, "java.lang.NullPointerException", "file");
        // FAT names match in any case: a new case of the same name is a rename, another file's
        // name in another case is taken.
        write("/sd/rdir/Case.txt", "cased");
        File cased = new File("/sd/rdir/Case.txt");
        Check.eq("FAT other case exists", new File("/sd/RDIR/CASE.TXT").exists(), true);
        Check.eq("FAT rename to another case", cased.renameTo(new File("/sd/rdir/CASE.TXT")), true);
        String[] names = new File("/sd/rdir").list();
        java.util.Arrays.sort(names);
        Check.eq("FAT listed in the new case", names.length == 2 && names[0].equals("CASE.TXT") && names[1].equals("r2.txt"), true);
        Check.eq("FAT renamed in case keeps its content", read("/sd/rdir/case.txt"), "cased");
        Check.eq("FAT rename onto another file's name in another case",
                 new File("/sd/rdir/CASE.TXT").renameTo(new File("/sd/rdir/R2.TXT")), false);
        Check.eq("FAT createNewFile of an existing name in another case", new File("/sd/RDIR/r2.TXT").createNewFile(), false);
        Check.eq("FAT the other file untouched", read("/sd/rdir/r2.txt"), "renamed");
    }

    static void dots() throws IOException {
        write("/ffs1/x.txt", "flash");
        Check.eq("dot dot leaving the card", new File("/sd/a/../../ffs1/x.txt").exists(), false);
        Throwable t = null;
        try {
            new FileOutputStream("/sd/rdir/../../ffs1/y.txt").close();
        } catch (Throwable e) {
            t = e;
        }
        Check.eq("no open through it", t instanceof FileNotFoundException, true);
        Check.eq("nothing made on the other volume", new File("/ffs1/y.txt").exists(), false);
        Check.eq("dot dot inside the card", read("/sd/rdir/../rdir/./r2.txt"), "renamed");
        Check.eq("canonical", new File("/sd/rdir/.././rdir/r2.txt").getCanonicalPath(), "/sd/rdir/r2.txt");
        FatFile raw = new FatFile(Volume.card(), "rdir/../r3.txt");
        Check.eq("native path with dot dot refused", raw.exists(), false);
    }

    static void descriptors() throws IOException {
        String[] files = {"/sd/fd.txt", "/ffs1/fd.txt", "/ramfs/fd.txt"};
        for (int i = 0; i < files.length; i++) {
            write(files[i], "abcdef");
            FileInputStream a = new FileInputStream(files[i]);
            FileDescriptor fd = a.getFD();
            Check.eq("valid " + files[i], fd.valid(), true);
            FileInputStream b = new FileInputStream(fd);
            Check.eq("first stream " + files[i], a.read(), 'a');
            Check.eq("shared position " + files[i], b.read(), 'b');
            a.close();
            if (files[i].startsWith("/ffs1")) {
                // A flash file stays open while another stream holds it.
                Check.eq("flash sharer goes on", b.read(), 'c');
                b.close();
                continue;
            }
            Check.eq("closed " + files[i], fd.valid(), false);
            Throwable t = null;
            try {
                b.read();
            } catch (Throwable e) {
                t = e;
            }
            Check.eq("read after close raises " + files[i], t instanceof IOException, true);
            b.close();
        }
        FileOutputStream out = new FileOutputStream("/ffs1/fd.txt", true);
        out.write('g');
        out.getFD().sync();
        out.close();
        Check.eq("flash appended after sync", read("/ffs1/fd.txt"), "abcdefg");
    }

    static void fromHost() throws IOException {
        // mcopy gave it a short name only, which the FAT layer reads in lower case.
        Check.eq("file put by mcopy", read("/sd/fromhost.txt"), "written by mtools\n");
        Check.eq("long name put by mcopy", read("/sd/from the host/a long name.txt"), "nested\n");
        File[] in = new File("/sd/from the host").listFiles();
        Check.eq("listed", in.length == 1 && in[0].getName().equals("a long name.txt"), true);
    }

    public static void main(String[] args) throws IOException {
        roots();
        longPaths();
        endsOfFiles();
        errors();
        attributes();
        times();
        cachedEntries();
        renames();
        dots();
        descriptors();
        fromHost();
        Check.done();
    }
}

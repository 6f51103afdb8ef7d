import java.io.*;
import java.util.Enumeration;
import java.util.zip.*;

/**
 * Zip archives: stored entries byte for byte as the JDK writes them, deflated entries with and
 * without data descriptors read back through the stream and through the archive file, entry
 * fields and their limits, and the refusals of wrong sizes, checksums, names and damaged data.
 */
public class ZipOps {
    static final long TIME = 1117000000000L;  // even seconds, after 1980

    static byte[] data(int n, int seed) {
        byte[] b = new byte[n];
        for (int i = 0; i < n; i++) b[i] = (byte) ((i * seed) / 7 + (i % 11 == 0 ? seed : 0));
        return b;
    }

    static long crc(byte[] b) {
        CRC32 c = new CRC32();
        c.update(b);
        return c.getValue();
    }

    static String hex(byte[] b) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) s.append(Integer.toHexString((b[i] & 0xff) | 0x100).substring(1));
        return s.toString();
    }

    static ZipEntry stored(String name, byte[] content) {
        ZipEntry e = new ZipEntry(name);
        e.setMethod(ZipEntry.STORED);
        e.setSize(content.length);
        e.setCrc(crc(content));
        e.setTime(TIME);
        return e;
    }

    static String describe(ZipEntry e) {
        byte[] x = e.getExtra();
        return e.getName() + " method " + e.getMethod() + " size " + e.getSize() + " crc " + Long.toHexString(e.getCrc())
            + " time " + e.getTime() + " dir " + e.isDirectory() + " extra " + (x == null ? "-" : hex(x)) + " comment " + e.getComment();
    }

    static byte[] archive(boolean withSizes) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        ZipOutputStream out = new ZipOutputStream(bytes);
        out.setComment("archive comment");
        byte[] big = data(20000, 3);
        ZipEntry d = new ZipEntry("deflated/big.bin");
        d.setTime(TIME);
        d.setExtra(new byte[] { (byte) 0xfe, (byte) 0xca, 2, 0, 7, 9 });
        d.setComment("entry comment");
        if (withSizes) {
            d.setSize(big.length);
            d.setCrc(crc(big));
            ByteArrayOutputStream probe = new ByteArrayOutputStream();
            DeflaterOutputStream p = new DeflaterOutputStream(probe, new Deflater(Deflater.DEFAULT_COMPRESSION, true));
            p.write(big);
            p.finish();
            d.setCompressedSize(probe.size());
        }
        out.putNextEntry(d);
        out.write(big, 0, 5000);
        out.write(big[5000]);
        out.write(big, 5001, big.length - 5001);
        out.putNextEntry(stored("dir/", new byte[0]));
        byte[] small = data(300, 5);
        out.putNextEntry(stored("stored.txt", small));
        out.write(small);
        out.closeEntry();
        ZipEntry empty = new ZipEntry("empty");
        empty.setTime(TIME);
        out.putNextEntry(empty);
        out.putNextEntry(stored("caf\u00e9 \u20ac.txt", data(10, 1)));
        out.write(data(10, 1));
        out.close();
        return bytes.toByteArray();
    }

    static void readStream(byte[] zip) throws IOException {
        ZipInputStream in = new ZipInputStream(new ByteArrayInputStream(zip));
        for (ZipEntry e; (e = in.getNextEntry()) != null;) {
            ByteArrayOutputStream got = new ByteArrayOutputStream();
            byte[] b = new byte[777];
            for (int n; (n = in.read(b, 0, b.length)) != -1;) got.write(b, 0, n);
            System.out.println("stream " + describe(e) + " read " + got.size() + " crc " + Long.toHexString(crc(got.toByteArray())) + " available " + in.available());
        }
        System.out.println("stream end " + in.getNextEntry());
        in.close();
    }

    public static void main(String[] args) throws Exception {
        // Stored entries only: the bytes are the JDK's.
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        ZipOutputStream out = new ZipOutputStream(bytes);
        out.putNextEntry(stored("a.txt", "hello, zip".getBytes("ISO-8859-1")));
        out.write("hello, zip".getBytes("ISO-8859-1"));
        out.putNextEntry(stored("b/", new byte[0]));
        out.close();
        System.out.println("stored archive " + hex(bytes.toByteArray()));

        for (int pass = 0; pass < 2; pass++) {
            byte[] zip = archive(pass == 1);
            System.out.println("archive with sizes " + (pass == 1) + " " + (zip.length > 300));
            readStream(zip);
            // Entries skipped without reading, and one read in part.
            ZipInputStream in = new ZipInputStream(new ByteArrayInputStream(zip));
            in.getNextEntry();
            System.out.println("skip " + in.skip(100) + " " + in.read() + " next " + in.getNextEntry().getName() + " then " + in.getNextEntry().getName());
            in.close();

            File dir = new File("/ramfs").isDirectory() ? new File("/ramfs") : new File(System.getProperty("java.io.tmpdir"));
            File f = new File(dir, "zipops" + pass + ".zip");
            FileOutputStream fo = new FileOutputStream(f);
            fo.write(zip);
            fo.close();
            ZipFile zf = new ZipFile(f);
            System.out.println("file " + zf.size() + " " + zf.getName().endsWith("zipops" + pass + ".zip"));
            for (Enumeration en = zf.entries(); en.hasMoreElements();) {
                ZipEntry e = (ZipEntry) en.nextElement();
                InputStream s = zf.getInputStream(e);
                ByteArrayOutputStream got = new ByteArrayOutputStream();
                for (int c; (c = s.read()) != -1;) got.write(c);
                System.out.println("file " + describe(e) + " read " + got.size() + " crc " + Long.toHexString(crc(got.toByteArray())));
            }
            System.out.println("lookup " + zf.getEntry("dir") + " " + zf.getEntry("nothing") + " " + zf.getEntry("stored.txt").getSize());
            zf.close();
            try {
                zf.entries();
            } catch (IllegalStateException e) {
                System.out.println("closed: " + e.getMessage());
            }
            f.delete();
        }

        // Entry fields and their limits.
        ZipEntry e = new ZipEntry("x");
        System.out.println(describe(e) + " " + e.getCompressedSize() + " " + e.hashCode() + " " + e);
        ZipEntry copy = new ZipEntry(stored("y", new byte[3]));
        ZipEntry clone = (ZipEntry) copy.clone();
        System.out.println(describe(copy) + " | " + describe(clone));
        Object[][] bad = { { "size", new Long(-1) }, { "crc", new Long(-1) }, { "crc", new Long(0x100000000L) },
                           { "method", new Integer(1) }, { "extra", new byte[0x10000] } };
        for (int i = 0; i < bad.length; i++) {
            try {
                if (bad[i][0].equals("size")) e.setSize(((Long) bad[i][1]).longValue());
                if (bad[i][0].equals("crc")) e.setCrc(((Long) bad[i][1]).longValue());
                if (bad[i][0].equals("method")) e.setMethod(((Integer) bad[i][1]).intValue());
                if (bad[i][0].equals("extra")) e.setExtra((byte[]) bad[i][1]);
                System.out.println("accepted " + bad[i][0]);
            } catch (IllegalArgumentException x) {
                System.out.println(bad[i][0] + ": " + x.getMessage());
            }
        }
        StringBuffer longName = new StringBuffer();
        for (int i = 0; i < 0x10000; i++) longName.append('n');
        try {
            new ZipEntry(longName.toString());
        } catch (IllegalArgumentException x) {
            System.out.println("name: " + x.getMessage());
        }

        refusals();
        damaged();
    }

    interface Step {
        void run(ZipOutputStream out) throws IOException;
    }

    static void refused(String what, Step step) {
        try {
            ZipOutputStream out = new ZipOutputStream(new ByteArrayOutputStream());
            step.run(out);
            out.close();
            System.out.println(what + ": accepted");
        } catch (IOException x) {
            System.out.println(what + ": " + x.getClass().getName() + ": " + x.getMessage());
        }
    }

    static void refusals() {
        refused("no entry", new Step() {
            public void run(ZipOutputStream out) throws IOException { out.write(1); }
        });
        refused("duplicate", new Step() {
            public void run(ZipOutputStream out) throws IOException {
                out.putNextEntry(new ZipEntry("same"));
                out.putNextEntry(new ZipEntry("same"));
            }
        });
        refused("stored without crc", new Step() {
            public void run(ZipOutputStream out) throws IOException {
                ZipEntry e = new ZipEntry("s");
                e.setMethod(ZipEntry.STORED);
                e.setSize(3);
                out.putNextEntry(e);
            }
        });
        refused("stored sizes differ", new Step() {
            public void run(ZipOutputStream out) throws IOException {
                ZipEntry e = stored("s", new byte[3]);
                e.setCompressedSize(4);
                out.putNextEntry(e);
            }
        });
        refused("stored too long", new Step() {
            public void run(ZipOutputStream out) throws IOException {
                out.putNextEntry(stored("s", new byte[3]));
                out.write(new byte[4]);
            }
        });
        refused("stored too short", new Step() {
            public void run(ZipOutputStream out) throws IOException {
                out.putNextEntry(stored("s", new byte[3]));
                out.write(new byte[2]);
                out.closeEntry();
            }
        });
        refused("stored wrong crc", new Step() {
            public void run(ZipOutputStream out) throws IOException {
                out.putNextEntry(stored("s", new byte[3]));
                out.write(new byte[] { 1, 2, 3 });
                out.closeEntry();
            }
        });
        refused("deflated wrong size", new Step() {
            public void run(ZipOutputStream out) throws IOException {
                ZipEntry e = new ZipEntry("d");
                e.setSize(5);
                e.setCrc(0);
                e.setCompressedSize(2);
                out.putNextEntry(e);
                out.write(new byte[4]);
                out.closeEntry();
            }
        });
        try {
            new ZipOutputStream(new ByteArrayOutputStream()).setMethod(3);
        } catch (IllegalArgumentException x) {
            System.out.println("method: " + x.getMessage());
        }
    }

    /** Damaged archives: a changed byte of stored data, deflated data cut short. */
    static void damaged() throws IOException {
        byte[] zip = archive(false);
        int at = indexOf(zip, data(300, 5));
        zip[at + 100] ^= 1;
        try {
            readStream(zip);
        } catch (ZipException x) {
            System.out.println("damaged: " + x.getMessage());
        }
        byte[] cut = new byte[2000];
        System.arraycopy(archive(false), 0, cut, 0, cut.length);
        try {
            readStream(cut);
        } catch (IOException x) {
            System.out.println("cut: " + x.getClass().getName() + ": " + x.getMessage());
        }
        System.out.println("not a zip " + new ZipInputStream(new ByteArrayInputStream(new byte[100])).getNextEntry());
    }

    static int indexOf(byte[] hay, byte[] needle) {
        outer:
        for (int i = 0; i + needle.length <= hay.length; i++) {
            for (int j = 0; j < needle.length; j++)
                if (hay[i + j] != needle[j]) continue outer;
            return i;
        }
        return -1;
    }
}

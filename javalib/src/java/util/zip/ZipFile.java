package java.util.zip;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.RandomAccessFile;
import java.util.Collections;
import java.util.Enumeration;
import java.util.LinkedHashMap;

/** A zip archive in a file, read through its central directory. */
public class ZipFile implements ZipConstants {
    public static final int OPEN_READ = 0x1;
    public static final int OPEN_DELETE = 0x4;

    private final String name;
    private final File file;
    private final boolean deleteOnClose;
    private RandomAccessFile raf;
    private final LinkedHashMap entries = new LinkedHashMap();

    public ZipFile(String name) throws IOException { this(new File(name), OPEN_READ); }
    public ZipFile(File file) throws ZipException, IOException { this(file, OPEN_READ); }

    /** Opens the archive to read; with OPEN_DELETE the file is deleted when the archive closes. */
    public ZipFile(File file, int mode) throws IOException {
        if ((mode & OPEN_READ) == 0 || (mode & ~(OPEN_READ | OPEN_DELETE)) != 0)
            throw new IllegalArgumentException("Illegal mode: 0x" + Integer.toHexString(mode));
        this.file = file;
        name = file.getPath();
        deleteOnClose = (mode & OPEN_DELETE) != 0;
        raf = new RandomAccessFile(file, "r");
        try {
            readCentral();
        } catch (IOException e) {
            raf.close();
            throw e;
        }
    }

    private void readCentral() throws IOException {
        long length = raf.length();
        int tail = (int) Math.min(length, ENDHDR + 0xffff);
        byte[] end = new byte[tail];
        raf.seek(length - tail);
        raf.readFully(end, 0, tail);
        int at = -1;
        for (int i = tail - ENDHDR; i >= 0; i--) {
            if (ZipInputStream.get32(end, i) == ENDSIG && i + ENDHDR + ZipInputStream.get16(end, i + 20) <= tail) {
                at = i;
                break;
            }
        }
        if (at < 0) throw new ZipException("error in opening zip file");
        int count = ZipInputStream.get16(end, at + 10);
        long size = ZipInputStream.get32(end, at + 12), start = ZipInputStream.get32(end, at + 16);
        if (start + size > length - tail + at || size > Integer.MAX_VALUE) throw new ZipException("error in opening zip file");
        byte[] cen = new byte[(int) size];
        raf.seek(start);
        raf.readFully(cen, 0, cen.length);
        int p = 0;
        for (int i = 0; i < count; i++) {
            if (p + CENHDR > cen.length || ZipInputStream.get32(cen, p) != CENSIG) throw new ZipException("error in opening zip file");
            int nameLength = ZipInputStream.get16(cen, p + 28), extraLength = ZipInputStream.get16(cen, p + 30);
            int commentLength = ZipInputStream.get16(cen, p + 32);
            if (p + CENHDR + nameLength + extraLength + commentLength > cen.length) throw new ZipException("error in opening zip file");
            ZipEntry e = new ZipEntry(ZipEntry.fromUtf8(cen, p + CENHDR, nameLength));
            e.flag = ZipInputStream.get16(cen, p + 8);
            e.method = ZipInputStream.get16(cen, p + 10);
            e.dosTime = ZipInputStream.get32(cen, p + 12);
            e.crc = ZipInputStream.get32(cen, p + 16);
            e.csize = ZipInputStream.get32(cen, p + 20);
            e.size = ZipInputStream.get32(cen, p + 24);
            e.offset = ZipInputStream.get32(cen, p + 42);
            if (extraLength > 0) {
                e.extra = new byte[extraLength];
                System.arraycopy(cen, p + CENHDR + nameLength, e.extra, 0, extraLength);
            }
            if (commentLength > 0) e.comment = ZipEntry.fromUtf8(cen, p + CENHDR + nameLength + extraLength, commentLength);
            entries.put(e.name, e);
            p += CENHDR + nameLength + extraLength + commentLength;
        }
    }

    private void ensureOpen() {
        if (raf == null) throw new IllegalStateException("zip file closed");
    }

    /** The entry of that name, or of that name with a "/" after it; null when there is none. */
    public ZipEntry getEntry(String name) {
        if (name == null) throw new NullPointerException("name");
        ensureOpen();
        ZipEntry e = (ZipEntry) entries.get(name);
        if (e == null && !name.endsWith("/")) e = (ZipEntry) entries.get(name + "/");
        return e == null ? null : (ZipEntry) e.clone();
    }

    /** The entry's data, inflated when it was deflated; null when the archive has no such entry. */
    public InputStream getInputStream(ZipEntry entry) throws IOException {
        if (entry == null) throw new NullPointerException("entry");
        ensureOpen();
        ZipEntry e = (ZipEntry) entries.get(entry.name);
        if (e == null) return null;
        byte[] local = new byte[LOCHDR];
        long data;
        synchronized (this) {
            raf.seek(e.offset);
            raf.readFully(local, 0, LOCHDR);
            if (ZipInputStream.get32(local, 0) != LOCSIG) throw new ZipException("invalid LOC header (bad signature)");
            data = e.offset + LOCHDR + ZipInputStream.get16(local, 26) + ZipInputStream.get16(local, 28);
        }
        InputStream raw = new Slice(data, e.csize);
        switch (e.method) {
        case ZipEntry.STORED:
            return raw;
        case ZipEntry.DEFLATED:
            return new InflaterInputStream(raw, new Inflater(true), 1024);
        default:
            throw new ZipException("invalid compression method");
        }
    }

    /** The bytes of one entry's data in the file. */
    private final class Slice extends InputStream {
        private long at, left;

        Slice(long at, long length) {
            this.at = at;
            left = length;
        }
        public int read() throws IOException {
            byte[] one = new byte[1];
            return read(one, 0, 1) == 1 ? one[0] & 0xff : -1;
        }
        public int read(byte[] b, int off, int len) throws IOException {
            if (left <= 0) return -1;
            if (len > left) len = (int) left;
            int n;
            synchronized (ZipFile.this) {
                ensureOpen();
                raf.seek(at);
                n = raf.read(b, off, len);
            }
            if (n > 0) {
                at += n;
                left -= n;
            }
            return n;
        }
        public long skip(long n) {
            long k = Math.max(0, Math.min(n, left));
            at += k;
            left -= k;
            return k;
        }
        public int available() { return (int) Math.min(left, Integer.MAX_VALUE); }
    }

    public String getName() { return name; }

    public Enumeration entries() {
        ensureOpen();
        return Collections.enumeration(entries.values());
    }

    public int size() {
        ensureOpen();
        return entries.size();
    }

    public void close() throws IOException {
        synchronized (this) {
            if (raf == null) return;
            raf.close();
            raf = null;
        }
        if (deleteOnClose) file.delete();
    }

    protected void finalize() throws IOException { close(); }
}

package java.util.zip;

import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;
import java.io.PushbackInputStream;

/**
 * Reads the entries of a zip archive in their order in the stream, from their local headers;
 * each entry's size and checksum are checked at its end.
 */
public class ZipInputStream extends InflaterInputStream implements ZipConstants {
    private final PushbackInputStream source;
    private final CRC32 crc = new CRC32();
    private ZipEntry entry;
    private long remaining;      // bytes of a stored entry still to read
    private boolean entryEOF;
    private boolean closed;
    private final byte[] header = new byte[LOCHDR];

    public ZipInputStream(InputStream in) {
        super(new PushbackInputStream(in, 512), new Inflater(true), 512);
        source = (PushbackInputStream) this.in;
    }

    private void ensureOpen() throws IOException {
        if (closed) throw new IOException("Stream closed");
    }

    /** The next entry, positioned at its data; null at the end of the entries. */
    public ZipEntry getNextEntry() throws IOException {
        ensureOpen();
        if (entry != null) closeEntry();
        crc.reset();
        inf.reset();
        entry = readLocal();
        if (entry == null) return null;
        if (entry.method == ZipEntry.STORED) remaining = entry.size;
        entryEOF = false;
        return entry;
    }

    public void closeEntry() throws IOException {
        ensureOpen();
        byte[] skip = new byte[512];
        while (read(skip, 0, skip.length) != -1) {}
        entryEOF = true;
    }

    public int available() throws IOException {
        ensureOpen();
        return entryEOF ? 0 : 1;
    }

    public int read(byte[] b, int off, int len) throws IOException {
        ensureOpen();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        if (entry == null) return -1;
        if (entry.method == ZipEntry.DEFLATED) {
            int n = super.read(b, off, len);
            if (n == -1) {
                readEnd(entry);
                entryEOF = true;
                entry = null;
            } else {
                crc.update(b, off, n);
            }
            return n;
        }
        if (remaining <= 0) {
            entryEOF = true;
            entry = null;
            return -1;
        }
        if (len > remaining) len = (int) remaining;
        int n = source.read(b, off, len);
        if (n == -1) throw new ZipException("unexpected EOF");
        crc.update(b, off, n);
        remaining -= n;
        if (remaining == 0 && crc.getValue() != entry.crc)
            throw new ZipException(badCrc(entry.crc, crc.getValue()));
        return n;
    }

    public long skip(long n) throws IOException {
        if (n < 0) throw new IllegalArgumentException("negative skip length");
        ensureOpen();
        long total = 0;
        byte[] b = new byte[512];
        while (total < n) {
            int k = read(b, 0, (int) Math.min(b.length, n - total));
            if (k == -1) {
                entryEOF = true;
                break;
            }
            total += k;
        }
        return total;
    }

    public void close() throws IOException {
        if (!closed) {
            super.close();
            closed = true;
        }
    }

    private ZipEntry readLocal() throws IOException {
        int got = readSome(header, 0, LOCHDR);
        if (got < 4 || get32(header, 0) != LOCSIG) return null;
        if (got < LOCHDR) throw new EOFException("Unexpected end of ZLIB input stream");
        int flag = get16(header, 6);
        int nameLength = get16(header, 26), extraLength = get16(header, 28);
        byte[] name = new byte[nameLength];
        readFully(name, 0, nameLength);
        ZipEntry e = createZipEntry(ZipEntry.fromUtf8(name, 0, nameLength));
        if ((flag & 1) == 1) throw new ZipException("encrypted ZIP entry not supported");
        e.method = get16(header, 8);
        if (e.method != ZipEntry.STORED && e.method != ZipEntry.DEFLATED) throw new ZipException("invalid compression method");
        e.flag = flag;
        e.dosTime = get32(header, 10);
        if ((flag & 8) == 8) {
            if (e.method != ZipEntry.DEFLATED) throw new ZipException("only DEFLATED entries can have EXT descriptor");
        } else {
            e.crc = get32(header, 14);
            e.csize = get32(header, 18);
            e.size = get32(header, 22);
        }
        if (extraLength > 0) {
            byte[] extra = new byte[extraLength];
            readFully(extra, 0, extraLength);
            e.extra = extra;
        }
        return e;
    }

    /** After a deflated entry's data: its data descriptor when it has one, then the checks. */
    private void readEnd(ZipEntry e) throws IOException {
        int left = inf.getRemaining();
        if (left > 0) source.unread(buf, len - left, left);
        if ((e.flag & 8) == 8) {
            byte[] ext = new byte[EXTHDR];
            readFully(ext, 0, 12);
            if (get32(ext, 0) == EXTSIG) {
                readFully(ext, 12, 4);
                e.crc = get32(ext, 4);
                e.csize = get32(ext, 8);
                e.size = get32(ext, 12);
            } else {
                e.crc = get32(ext, 0);
                e.csize = get32(ext, 4);
                e.size = get32(ext, 8);
            }
        }
        long in = inf.getTotalIn() & 0xffffffffL, out = inf.getTotalOut() & 0xffffffffL;
        if (e.size != out) throw new ZipException("invalid entry size (expected " + e.size + " but got " + out + " bytes)");
        if (e.csize != in) throw new ZipException("invalid entry compressed size (expected " + e.csize + " but got " + in + " bytes)");
        if (e.crc != crc.getValue()) throw new ZipException(badCrc(e.crc, crc.getValue()));
    }

    private int readSome(byte[] b, int off, int n) throws IOException {
        int total = 0;
        while (total < n) {
            int k = source.read(b, off + total, n - total);
            if (k == -1) break;
            total += k;
        }
        return total;
    }
    private void readFully(byte[] b, int off, int n) throws IOException {
        if (readSome(b, off, n) < n) throw new EOFException("Unexpected end of ZLIB input stream");
    }

    private static String badCrc(long expected, long got) {
        return "invalid entry CRC (expected 0x" + Long.toHexString(expected) + " but got 0x" + Long.toHexString(got) + ")";
    }

    static int get16(byte[] b, int at) { return (b[at] & 0xff) | (b[at + 1] & 0xff) << 8; }
    static long get32(byte[] b, int at) { return (get16(b, at) | (long) get16(b, at + 2) << 16) & 0xffffffffL; }

    /** An entry for a name read from the archive; a subclass may give its own kind. */
    protected ZipEntry createZipEntry(String name) { return new ZipEntry(name); }
}

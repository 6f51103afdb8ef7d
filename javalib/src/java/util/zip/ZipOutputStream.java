package java.util.zip;

import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.util.HashSet;
import java.util.Vector;

/**
 * Writes a zip archive: each entry's local header and data (deflated, with a data descriptor
 * after it when its sizes and checksum were not given, or stored), then the central directory.
 */
public class ZipOutputStream extends DeflaterOutputStream implements ZipConstants {
    public static final int STORED = ZipEntry.STORED;
    public static final int DEFLATED = ZipEntry.DEFLATED;

    private static final int UTF8_FLAG = 0x800;
    private final Counted sink;
    private final Vector entries = new Vector();
    private final HashSet names = new HashSet();
    private final CRC32 crc = new CRC32();
    private ZipEntry entry;
    private long stored;     // bytes of the current stored entry written so far
    private int method = DEFLATED;
    private byte[] comment;
    private boolean finished, closed;

    /** Counts what passes, for the offsets of the headers. */
    private static final class Counted extends FilterOutputStream {
        long count;

        Counted(OutputStream out) { super(out); }
        public void write(int b) throws IOException {
            out.write(b);
            count++;
        }
        public void write(byte[] b, int off, int len) throws IOException {
            out.write(b, off, len);
            count += len;
        }
    }

    public ZipOutputStream(OutputStream out) {
        super(new Counted(out), new Deflater(Deflater.DEFAULT_COMPRESSION, true));
        sink = (Counted) this.out;
    }

    public void setComment(String comment) {
        byte[] b = comment == null ? null : ZipEntry.utf8(comment);
        if (b != null && b.length > 0xffff) throw new IllegalArgumentException("ZIP file comment too long.");
        this.comment = b;
    }
    public void setMethod(int method) {
        if (method != DEFLATED && method != STORED) throw new IllegalArgumentException("invalid compression method");
        this.method = method;
    }
    public void setLevel(int level) { def.setLevel(level); }

    private void ensureOpen() throws IOException {
        if (closed) throw new IOException("Stream closed");
    }

    public void putNextEntry(ZipEntry e) throws IOException {
        ensureOpen();
        if (entry != null) closeEntry();
        if (e.dosTime == -1) e.setTime(System.currentTimeMillis());
        if (e.method == -1) e.method = method;
        switch (e.method) {
        case DEFLATED:
            if (e.size == -1 || e.csize == -1 || e.crc == -1) e.flag = 8;
            else e.flag = 0;
            break;
        case STORED:
            if (e.size == -1) e.size = e.csize;
            else if (e.csize == -1) e.csize = e.size;
            else if (e.size != e.csize) throw new ZipException("STORED entry where compressed != uncompressed size");
            if (e.size == -1 || e.crc == -1) throw new ZipException("STORED entry missing size, compressed size, or crc-32");
            e.flag = 0;
            break;
        default:
            throw new ZipException("unsupported compression method");
        }
        if (!names.add(e.name)) throw new ZipException("duplicate entry: " + e.name);
        // Names and comments are written in UTF-8, and the flag says so.
        e.flag |= UTF8_FLAG;
        e.offset = sink.count;
        writeLocal(e);
        entries.addElement(e);
        entry = e;
        stored = 0;
        crc.reset();
    }

    public void closeEntry() throws IOException {
        ensureOpen();
        ZipEntry e = entry;
        if (e == null) return;
        if (e.method == DEFLATED) {
            def.finish();
            while (!def.finished()) deflate();
            long in = def.getTotalIn() & 0xffffffffL, out = def.getTotalOut() & 0xffffffffL;
            if ((e.flag & 8) == 0) {
                if (e.size != in) throw new ZipException("invalid entry size (expected " + e.size + " but got " + in + " bytes)");
                if (e.csize != out) throw new ZipException("invalid entry compressed size (expected " + e.csize + " but got " + out + " bytes)");
                if (e.crc != crc.getValue()) throw new ZipException(badCrc(e.crc, crc.getValue()));
            } else {
                e.size = in;
                e.csize = out;
                e.crc = crc.getValue();
                writeInt(EXTSIG);
                writeInt(e.crc);
                writeInt(e.csize);
                writeInt(e.size);
            }
            def.reset();
        } else {
            if (e.size != stored) throw new ZipException("invalid entry size (expected " + e.size + " but got " + stored + " bytes)");
            if (e.crc != crc.getValue()) throw new ZipException(badCrc(e.crc, crc.getValue()));
        }
        entry = null;
    }

    static String badCrc(long expected, long got) {
        return "invalid entry crc-32 (expected 0x" + Long.toHexString(expected) + " but got 0x" + Long.toHexString(got) + ")";
    }

    public synchronized void write(byte[] b, int off, int len) throws IOException {
        ensureOpen();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        if (len == 0) return;
        if (entry == null) throw new ZipException("no current ZIP entry");
        if (entry.method == DEFLATED) {
            super.write(b, off, len);
        } else {
            if (stored + len > entry.size) throw new ZipException("attempt to write past end of STORED entry");
            sink.write(b, off, len);
            stored += len;
        }
        crc.update(b, off, len);
    }

    public void finish() throws IOException {
        ensureOpen();
        if (finished) return;
        if (entry != null) closeEntry();
        long start = sink.count;
        for (int i = 0; i < entries.size(); i++) writeCentral((ZipEntry) entries.elementAt(i));
        long size = sink.count - start;
        writeInt(ENDSIG);
        writeShort(0);
        writeShort(0);
        writeShort(entries.size());
        writeShort(entries.size());
        writeInt(size);
        writeInt(start);
        writeShort(comment == null ? 0 : comment.length);
        if (comment != null) sink.write(comment, 0, comment.length);
        finished = true;
    }

    public void close() throws IOException {
        if (closed) return;
        finish();
        sink.close();
        closed = true;
    }

    private static int version(ZipEntry e) { return e.method == DEFLATED ? 20 : 10; }

    private void writeLocal(ZipEntry e) throws IOException {
        byte[] name = ZipEntry.utf8(e.name);
        writeInt(LOCSIG);
        writeShort(version(e));
        writeShort(e.flag);
        writeShort(e.method);
        writeInt(e.dosTime);
        if ((e.flag & 8) != 0) {
            writeInt(0);
            writeInt(0);
            writeInt(0);
        } else {
            writeInt(e.crc);
            writeInt(e.csize);
            writeInt(e.size);
        }
        writeShort(name.length);
        writeShort(e.extra == null ? 0 : e.extra.length);
        sink.write(name, 0, name.length);
        if (e.extra != null) sink.write(e.extra, 0, e.extra.length);
    }

    private void writeCentral(ZipEntry e) throws IOException {
        byte[] name = ZipEntry.utf8(e.name);
        byte[] text = e.comment == null ? null : ZipEntry.utf8(e.comment);
        writeInt(CENSIG);
        writeShort(version(e));
        writeShort(version(e));
        writeShort(e.flag);
        writeShort(e.method);
        writeInt(e.dosTime);
        writeInt(e.crc);
        writeInt(e.csize);
        writeInt(e.size);
        writeShort(name.length);
        writeShort(e.extra == null ? 0 : e.extra.length);
        writeShort(text == null ? 0 : Math.min(text.length, 0xffff));
        writeShort(0);
        writeShort(0);
        writeInt(0);
        writeInt(e.offset);
        sink.write(name, 0, name.length);
        if (e.extra != null) sink.write(e.extra, 0, e.extra.length);
        if (text != null) sink.write(text, 0, Math.min(text.length, 0xffff));
    }

    private void writeShort(int v) throws IOException {
        sink.write(v & 0xff);
        sink.write((v >>> 8) & 0xff);
    }
    private void writeInt(long v) throws IOException {
        writeShort((int) (v & 0xffff));
        writeShort((int) ((v >>> 16) & 0xffff));
    }
}

package java.util.zip;

import java.util.Calendar;
import java.util.GregorianCalendar;

/** An entry of a zip archive: its name, times, sizes, checksum, method, extra field and comment. */
public class ZipEntry implements ZipConstants, Cloneable {
    public static final int STORED = 0;
    public static final int DEFLATED = 8;

    String name;
    long dosTime = -1;  // the modification time in MS-DOS form, -1 when unset
    long size = -1;
    long csize = -1;
    long crc = -1;
    int method = -1;
    int flag;           // the general purpose flags read or to write
    byte[] extra;
    String comment;
    long offset;        // where its local header starts, for the central directory

    public ZipEntry(String name) {
        if (name == null) throw new NullPointerException();
        if (utf8Length(name) > 0xffff) throw new IllegalArgumentException("entry name too long");
        this.name = name;
    }

    public ZipEntry(ZipEntry e) {
        name = e.name;
        dosTime = e.dosTime;
        size = e.size;
        csize = e.csize;
        crc = e.crc;
        method = e.method;
        flag = e.flag;
        extra = e.extra;
        comment = e.comment;
    }

    public String getName() { return name; }

    /** The time to the two seconds that the format keeps, in the local time zone. */
    public void setTime(long time) { dosTime = javaToDos(time); }
    public long getTime() { return dosTime == -1 ? -1 : dosToJava(dosTime); }

    public void setSize(long size) {
        if (size < 0 || size > 0xffffffffL) throw new IllegalArgumentException("invalid entry size");
        this.size = size;
    }
    public long getSize() { return size; }
    public long getCompressedSize() { return csize; }
    public void setCompressedSize(long csize) { this.csize = csize; }
    public void setCrc(long crc) {
        if (crc < 0 || crc > 0xffffffffL) throw new IllegalArgumentException("invalid entry crc-32");
        this.crc = crc;
    }
    public long getCrc() { return crc; }
    public void setMethod(int method) {
        if (method != STORED && method != DEFLATED) throw new IllegalArgumentException("invalid compression method");
        this.method = method;
    }
    public int getMethod() { return method; }
    public void setExtra(byte[] extra) {
        if (extra != null && extra.length > 0xffff) throw new IllegalArgumentException("invalid extra field length");
        this.extra = extra;
    }
    public byte[] getExtra() { return extra; }
    public void setComment(String comment) { this.comment = comment; }
    public String getComment() { return comment; }
    public boolean isDirectory() { return name.endsWith("/"); }
    public String toString() { return name; }
    public int hashCode() { return name.hashCode(); }

    public Object clone() {
        try {
            ZipEntry e = (ZipEntry) super.clone();
            if (extra != null) e.extra = (byte[]) extra.clone();
            return e;
        } catch (CloneNotSupportedException x) {
            throw new InternalError();
        }
    }

    private static long dosToJava(long dos) {
        Calendar c = new GregorianCalendar((int) ((dos >> 25) & 0x7f) + 1980, (int) ((dos >> 21) & 0x0f) - 1,
                                           (int) ((dos >> 16) & 0x1f), (int) ((dos >> 11) & 0x1f),
                                           (int) ((dos >> 5) & 0x3f), (int) ((dos << 1) & 0x3e));
        return c.getTime().getTime();
    }

    private static long javaToDos(long time) {
        Calendar c = new GregorianCalendar();
        c.setTime(new java.util.Date(time));
        int year = c.get(Calendar.YEAR);
        if (year < 1980) return (1 << 21) | (1 << 16);
        return (long) (year - 1980) << 25 | (c.get(Calendar.MONTH) + 1) << 21 | c.get(Calendar.DAY_OF_MONTH) << 16
            | c.get(Calendar.HOUR_OF_DAY) << 11 | c.get(Calendar.MINUTE) << 5 | c.get(Calendar.SECOND) >> 1;
    }

    /** The number of bytes of the name in UTF-8. */
    static int utf8Length(String s) {
        int n = 0;
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
        return n;
    }

    static byte[] utf8(String s) {
        try {
            return s.getBytes("UTF-8");
        } catch (java.io.UnsupportedEncodingException e) {
            throw new InternalError();
        }
    }

    static String fromUtf8(byte[] b, int off, int len) {
        try {
            return new String(b, off, len, "UTF-8");
        } catch (java.io.UnsupportedEncodingException e) {
            throw new InternalError();
        }
    }
}

package java.util.zip;

/** Adler-32 of the bytes fed so far; the natives keep the running value in word 0. */
public class Adler32 implements Checksum {
    private int adler = 1;  // 0

    public Adler32() {}
    public native void update(int b);
    public native void update(byte[] b, int off, int len);
    public void update(byte[] b) { update(b, 0, b.length); }
    public void reset() { adler = 1; }
    public long getValue() { return adler & 0xffffffffL; }
}

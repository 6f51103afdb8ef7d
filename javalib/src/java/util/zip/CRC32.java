package java.util.zip;

/** CRC-32 of the bytes fed so far; the natives keep the running value in word 0. */
public class CRC32 implements Checksum {
    private int crc;  // 0

    public CRC32() {}
    public native void update(int b);
    public native void update(byte[] b, int off, int len);
    public void update(byte[] b) { update(b, 0, b.length); }
    public void reset() { crc = 0; }
    public long getValue() { return crc & 0xffffffffL; }
}

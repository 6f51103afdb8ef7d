package java.security;

/** SHA-1 engine: words 0-22 are the kernel's SHA-1 context. */
final class SHA extends MessageDigestSpi implements Cloneable {
    private int h0, h1, h2, h3, h4;
    private int bits0, bits1;
    private int k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14, k15;

    SHA() { engineReset(); }

    protected int engineGetDigestLength() { return 20; }
    protected native void engineUpdate(byte input);
    protected native void engineUpdate(byte[] input, int offset, int len);
    protected native void engineReset();
    private native void finishAndClear(byte[] buf);
    private native int finishInto(byte[] buf, int offset);

    protected byte[] engineDigest() {
        byte[] digest = new byte[20];
        finishAndClear(digest);
        engineReset();
        return digest;
    }
    protected int engineDigest(byte[] buf, int offset, int len) throws DigestException {
        if (len < 20) throw new DigestException("partial digests not returned");
        if (buf.length - offset < 20)
            throw new DigestException("insufficient space in the output buffer to store the digest");
        return finishInto(buf, offset);
    }
    public Object clone() throws CloneNotSupportedException { return super.clone(); }
}

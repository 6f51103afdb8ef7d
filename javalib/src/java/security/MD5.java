package java.security;

/** MD5 engine: words 0-21 are the kernel's MD5 context, word 22 receives the digest. */
final class MD5 extends MessageDigestSpi implements Cloneable {
    private int bits0, bits1;
    private int a, b, c, d;
    private int k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, k10, k11, k12, k13, k14, k15;
    private byte[] out = new byte[16];  // 22

    MD5() { engineReset(); }

    protected int engineGetDigestLength() { return 16; }
    protected native void engineUpdate(byte input);
    protected native void engineUpdate(byte[] input, int offset, int len);
    protected native void engineReset();
    private native void finishIntoOwnArray();
    private native int finishInto(byte[] buf, int offset);

    protected byte[] engineDigest() {
        finishIntoOwnArray();
        byte[] digest = (byte[]) out.clone();
        engineReset();
        return digest;
    }
    protected int engineDigest(byte[] buf, int offset, int len) throws DigestException {
        if (len < 16) throw new DigestException("partial digests not returned");
        if (buf.length - offset < 16)
            throw new DigestException("insufficient space in the output buffer to store the digest");
        return finishInto(buf, offset);
    }
    public Object clone() throws CloneNotSupportedException {
        MD5 copy = (MD5) super.clone();
        copy.out = new byte[16];
        return copy;
    }
}

package java.security;

/** Message digests: "MD5", and "SHA" or "SHA-1", on engines whose state the natives keep. */
public abstract class MessageDigest extends MessageDigestSpi {
    private final String algorithm;

    protected MessageDigest(String algorithm) { this.algorithm = algorithm; }

    public static MessageDigest getInstance(String algorithm) throws NoSuchAlgorithmException {
        if (algorithm == null) throw new NullPointerException();
        String a = algorithm.toUpperCase();
        if (a.equals("MD5")) return new Delegate(new MD5(), algorithm);
        if (a.equals("SHA") || a.equals("SHA-1") || a.equals("SHA1")) return new Delegate(new SHA(), algorithm);
        throw new NoSuchAlgorithmException(algorithm + " MessageDigest not available");
    }
    public static MessageDigest getInstance(String algorithm, String provider)
            throws NoSuchAlgorithmException, NoSuchProviderException {
        if (provider == null || provider.length() == 0) throw new IllegalArgumentException("missing provider");
        throw new NoSuchProviderException("no such provider: " + provider);
    }

    public void update(byte input) { engineUpdate(input); }
    public void update(byte[] input, int offset, int len) {
        if (input == null) throw new IllegalArgumentException("No input buffer given");
        if (offset < 0 || len < 0 || offset > input.length - len)
            throw new IllegalArgumentException("Bad arguments");
        engineUpdate(input, offset, len);
    }
    public void update(byte[] input) { engineUpdate(input, 0, input.length); }
    public byte[] digest() { return engineDigest(); }
    public int digest(byte[] buf, int offset, int len) throws DigestException {
        if (buf == null) throw new IllegalArgumentException("No output buffer given");
        if (offset < 0 || len < 0 || offset > buf.length - len)
            throw new IllegalArgumentException("Output buffer too small for specified offset and length");
        return engineDigest(buf, offset, len);
    }
    public byte[] digest(byte[] input) {
        update(input);
        return digest();
    }
    public String toString() { return algorithm + " Message Digest from VELTRA"; }
    public static boolean isEqual(byte[] a, byte[] b) {
        if (a.length != b.length) return false;
        for (int i = 0; i < a.length; i++) if (a[i] != b[i]) return false;
        return true;
    }
    public void reset() { engineReset(); }
    public final String getAlgorithm() { return algorithm; }
    public final int getDigestLength() { return engineGetDigestLength(); }
    public Object clone() throws CloneNotSupportedException {
        if (this instanceof Cloneable) return super.clone();
        throw new CloneNotSupportedException();
    }

    /** A digest over one of the engines. */
    private static final class Delegate extends MessageDigest implements Cloneable {
        private MessageDigestSpi engine;

        Delegate(MessageDigestSpi engine, String algorithm) {
            super(algorithm);
            this.engine = engine;
        }
        protected int engineGetDigestLength() { return engine.engineGetDigestLength(); }
        protected void engineUpdate(byte input) { engine.engineUpdate(input); }
        protected void engineUpdate(byte[] input, int offset, int len) { engine.engineUpdate(input, offset, len); }
        protected byte[] engineDigest() { return engine.engineDigest(); }
        protected int engineDigest(byte[] buf, int offset, int len) throws DigestException {
            return engine.engineDigest(buf, offset, len);
        }
        protected void engineReset() { engine.engineReset(); }
        public Object clone() throws CloneNotSupportedException {
            Delegate copy = (Delegate) super.clone();
            copy.engine = (MessageDigestSpi) engine.clone();
            return copy;
        }
    }
}

package javax.crypto.spec;

import java.security.spec.KeySpec;
import javax.crypto.SecretKey;

public class SecretKeySpec implements KeySpec, SecretKey {
    private byte[] key;
    private String algorithm;

    public SecretKeySpec(byte[] key, String algorithm) {
        if (key == null || algorithm == null) throw new IllegalArgumentException("Missing argument");
        if (key.length == 0) throw new IllegalArgumentException("Empty key");
        this.key = (byte[]) key.clone();
        this.algorithm = algorithm;
    }
    public SecretKeySpec(byte[] key, int offset, int len, String algorithm) {
        if (key == null || algorithm == null) throw new IllegalArgumentException("Missing argument");
        if (key.length == 0) throw new IllegalArgumentException("Empty key");
        if (offset < 0 || len < 0 || key.length - offset < len)
            throw new IllegalArgumentException("Invalid offset/length combination");
        this.key = new byte[len];
        System.arraycopy(key, offset, this.key, 0, len);
        this.algorithm = algorithm;
    }
    public String getAlgorithm() { return algorithm; }
    public String getFormat() { return "RAW"; }
    public byte[] getEncoded() { return (byte[]) key.clone(); }
    public int hashCode() {
        int h = 0;
        for (int i = 1; i < key.length; i++) h += key[i] * i;
        return h ^ algorithm.toLowerCase().hashCode();
    }
    public boolean equals(Object obj) {
        if (this == obj) return true;
        if (!(obj instanceof SecretKey)) return false;
        SecretKey other = (SecretKey) obj;
        return other.getAlgorithm().equalsIgnoreCase(algorithm)
            && java.security.MessageDigest.isEqual(key, other.getEncoded());
    }
}

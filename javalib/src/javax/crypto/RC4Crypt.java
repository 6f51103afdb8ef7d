package javax.crypto;

/** RC4 on the natives: word 0 the state array, 1 i, 2 j, 3 the key. */
final class RC4Crypt {
    private byte[] state;  // 0
    private int i, j;      // 1, 2
    private byte[] key;    // 3

    native void setKey(byte[] key);
    native void process(byte[] in, int inOff, int len, byte[] out, int outOff);
}

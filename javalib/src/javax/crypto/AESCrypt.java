package javax.crypto;

/** AES on the natives: a key schedule per direction in an int[65], one block per call. */
final class AESCrypt {
    private final int[] schedule = new int[65];

    AESCrypt(byte[] key, boolean encrypt) throws java.security.InvalidKeyException {
        if (key.length != 16 && key.length != 24 && key.length != 32)
            throw new java.security.InvalidKeyException("Invalid AES key length: " + key.length + " bytes");
        setKey(schedule, key, key.length, encrypt);
    }
    void encrypt(byte[] in, int inOff, byte[] out, int outOff) { encryptBlock(schedule, out, outOff, 16, in, inOff); }
    void decrypt(byte[] in, int inOff, byte[] out, int outOff) { decryptBlock(schedule, out, outOff, 16, in, inOff); }
    int rounds() { return schedule[64]; }

    static native void setKey(int[] schedule, byte[] key, int keyLength, boolean encrypt);
    static native void encryptBlock(int[] schedule, byte[] out, int outOff, int outLen, byte[] in, int inOff);
    static native void decryptBlock(int[] schedule, byte[] out, int outOff, int outLen, byte[] in, int inOff);
}

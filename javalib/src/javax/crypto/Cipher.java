package javax.crypto;

import java.security.InvalidAlgorithmParameterException;
import java.security.InvalidKeyException;
import java.security.Key;
import java.security.NoSuchAlgorithmException;
import java.security.spec.AlgorithmParameterSpec;
import javax.crypto.spec.IvParameterSpec;

/** "AES/ECB/NoPadding", "AES/CBC/PKCS5Padding" (and the other AES mode and padding pairs) and "ARCFOUR". */
public class Cipher {
    public static final int ENCRYPT_MODE = 1;
    public static final int DECRYPT_MODE = 2;

    private static final int AES = 0, RC4 = 1;
    private final String transformation;
    private final int kind;
    private final boolean cbc, padding;
    private int mode;
    private AESCrypt aes;
    private RC4Crypt rc4;
    private byte[] iv;
    private byte[] chain = new byte[16];
    private byte[] pending = new byte[16];  // bytes of an incomplete block (and, decrypting with padding, the last block)
    private int pendingCount;

    private Cipher(String transformation, int kind, boolean cbc, boolean padding) {
        this.transformation = transformation;
        this.kind = kind;
        this.cbc = cbc;
        this.padding = padding;
    }

    public static final Cipher getInstance(String transformation)
            throws NoSuchAlgorithmException, NoSuchPaddingException {
        if (transformation == null) throw new NoSuchAlgorithmException("Invalid transformation: null");
        String t = transformation.toUpperCase();
        String[] parts = new String[3];
        int n = 0, start = 0;
        for (int i = 0; i <= t.length(); i++) {
            if (i == t.length() || t.charAt(i) == '/') {
                if (n == 3) throw new NoSuchAlgorithmException("Invalid transformation format:" + transformation);
                parts[n++] = t.substring(start, i).trim();
                start = i + 1;
            }
        }
        if (n == 2) throw new NoSuchAlgorithmException("Invalid transformation format:" + transformation);
        String alg = parts[0];
        if (alg.equals("ARCFOUR") || alg.equals("RC4")) {
            if (n == 3 && !(parts[1].equals("ECB") && parts[2].equals("NOPADDING")))
                throw new NoSuchPaddingException("Unsupported mode or padding for " + transformation);
            return new Cipher(transformation, RC4, false, false);
        }
        if (!alg.equals("AES")) throw new NoSuchAlgorithmException("Cannot find any provider supporting " + transformation);
        boolean cbc = false, pad = true;
        if (n == 3) {
            if (parts[1].equals("CBC")) cbc = true;
            else if (!parts[1].equals("ECB"))
                throw new NoSuchAlgorithmException("Cannot find any provider supporting " + transformation);
            if (parts[2].equals("NOPADDING")) pad = false;
            else if (!parts[2].equals("PKCS5PADDING"))
                throw new NoSuchPaddingException("Unsupported padding " + parts[2]);
        }
        return new Cipher(transformation, AES, cbc, pad);
    }

    public final String getAlgorithm() { return transformation; }
    public final int getBlockSize() { return kind == AES ? 16 : 0; }
    public final byte[] getIV() { return iv == null ? null : (byte[]) iv.clone(); }

    public final int getOutputSize(int inputLen) {
        if (kind == RC4) return inputLen;
        int total = pendingCount + inputLen;
        if (mode == ENCRYPT_MODE && padding) return (total / 16 + 1) * 16;
        return total;
    }

    public final void init(int opmode, Key key) throws InvalidKeyException {
        try {
            init(opmode, key, (AlgorithmParameterSpec) null);
        } catch (InvalidAlgorithmParameterException e) {
            throw new InvalidKeyException(e.getMessage());
        }
    }

    public final void init(int opmode, Key key, AlgorithmParameterSpec params)
            throws InvalidKeyException, InvalidAlgorithmParameterException {
        if (opmode != ENCRYPT_MODE && opmode != DECRYPT_MODE) throw new IllegalArgumentException("Invalid operation mode");
        if (key == null) throw new InvalidKeyException("No key given");
        byte[] raw = key.getEncoded();
        if (raw == null) throw new InvalidKeyException("Key has no encoding");
        if (kind == RC4) {
            if (params != null) throw new InvalidAlgorithmParameterException("ARCFOUR takes no parameters");
            if (raw.length < 5 || raw.length > 128)
                throw new InvalidKeyException("Key length must be between 40 and 1024 bit");
            rc4 = new RC4Crypt();
            rc4.setKey(raw);
        } else {
            aes = new AESCrypt(raw, opmode == ENCRYPT_MODE);
            if (cbc) {
                if (params == null) {
                    if (opmode == DECRYPT_MODE) throw new InvalidKeyException("Parameters missing");
                    iv = new byte[16];
                    new java.util.Random().nextBytes(iv);
                } else if (params instanceof IvParameterSpec) {
                    iv = ((IvParameterSpec) params).getIV();
                    if (iv.length != 16) throw new InvalidAlgorithmParameterException("Wrong IV length: must be 16 bytes long");
                } else {
                    throw new InvalidAlgorithmParameterException("Wrong parameter type: IV expected");
                }
                System.arraycopy(iv, 0, chain, 0, 16);
            } else if (params != null) {
                throw new InvalidAlgorithmParameterException("ECB mode cannot use IV");
            }
        }
        mode = opmode;
        pendingCount = 0;
    }

    public final byte[] update(byte[] input) { return update(input, 0, input.length); }

    public final byte[] update(byte[] input, int offset, int len) {
        checkInit();
        if (input == null || offset < 0 || len < 0 || input.length - offset < len)
            throw new IllegalArgumentException("Bad arguments");
        byte[] out = new byte[outputLength(len, false)];
        int n = run(input, offset, len, out, 0, false);
        return n == out.length ? out : copy(out, n);
    }

    public final int update(byte[] input, int offset, int len, byte[] output, int outputOffset) throws ShortBufferException {
        checkInit();
        if (input == null || offset < 0 || len < 0 || input.length - offset < len || outputOffset < 0)
            throw new IllegalArgumentException("Bad arguments");
        if (output == null || output.length - outputOffset < outputLength(len, false))
            throw new ShortBufferException("Output buffer too short");
        return run(input, offset, len, output, outputOffset, false);
    }

    public final byte[] doFinal() throws IllegalBlockSizeException, BadPaddingException {
        return doFinal(new byte[0], 0, 0);
    }
    public final byte[] doFinal(byte[] input) throws IllegalBlockSizeException, BadPaddingException {
        return doFinal(input, 0, input.length);
    }

    public final byte[] doFinal(byte[] input, int offset, int len) throws IllegalBlockSizeException, BadPaddingException {
        checkInit();
        if (input == null || offset < 0 || len < 0 || input.length - offset < len)
            throw new IllegalArgumentException("Bad arguments");
        byte[] out = new byte[outputLength(len, true)];
        int n = finish(input, offset, len, out, 0);
        return n == out.length ? out : copy(out, n);
    }

    public final int doFinal(byte[] input, int offset, int len, byte[] output, int outputOffset)
            throws ShortBufferException, IllegalBlockSizeException, BadPaddingException {
        checkInit();
        if (input == null || offset < 0 || len < 0 || input.length - offset < len || outputOffset < 0)
            throw new IllegalArgumentException("Bad arguments");
        byte[] out = new byte[outputLength(len, true)];
        int n = finish(input, offset, len, out, 0);
        if (output == null || output.length - outputOffset < n) throw new ShortBufferException("Output buffer too short");
        System.arraycopy(out, 0, output, outputOffset, n);
        return n;
    }

    private void checkInit() {
        if (mode == 0) throw new IllegalStateException("Cipher not initialized");
    }

    private static byte[] copy(byte[] b, int n) {
        byte[] r = new byte[n];
        System.arraycopy(b, 0, r, 0, n);
        return r;
    }

    // The most output that len more input bytes can give.
    private int outputLength(int len, boolean last) {
        if (kind == RC4) return len;
        int total = pendingCount + len;
        if (last) return mode == ENCRYPT_MODE && padding ? (total / 16 + 1) * 16 : total;
        return total - total % 16;
    }

    private int finish(byte[] in, int off, int len, byte[] out, int outOff)
            throws IllegalBlockSizeException, BadPaddingException {
        if (kind == RC4) {
            rc4.process(in, off, len, out, outOff);
            return len;
        }
        int n = run(in, off, len, out, outOff, true);
        int total = n;
        if (mode == ENCRYPT_MODE) {
            if (padding) {
                int fill = 16 - pendingCount;
                for (int i = pendingCount; i < 16; i++) pending[i] = (byte) fill;
                block(pending, 0, out, outOff + n);
                total += 16;
            } else if (pendingCount != 0) {
                reset();
                throw new IllegalBlockSizeException("Input length not multiple of 16 bytes");
            }
        } else {
            if (pendingCount != (padding ? 16 : 0)) {
                reset();
                throw new IllegalBlockSizeException("Input length must be multiple of 16 when decrypting with padded cipher");
            }
            if (padding) {
                byte[] last = new byte[16];
                block(pending, 0, last, 0);
                int fill = last[15] & 0xff;
                boolean bad = fill < 1 || fill > 16;
                for (int i = 16 - fill; !bad && i < 16; i++) if ((last[i] & 0xff) != fill) bad = true;
                if (bad) {
                    reset();
                    throw new BadPaddingException("Given final block not properly padded");
                }
                System.arraycopy(last, 0, out, outOff + n, 16 - fill);
                total += 16 - fill;
            }
        }
        reset();
        return total;
    }

    // Back to the state after init, ready for the next message with the same key and IV.
    private void reset() {
        pendingCount = 0;
        if (iv != null) System.arraycopy(iv, 0, chain, 0, 16);
    }

    // Processes every complete block; decrypting with padding keeps the last full block back.
    private int run(byte[] in, int off, int len, byte[] out, int outOff, boolean last) {
        if (kind == RC4) {
            rc4.process(in, off, len, out, outOff);
            return len;
        }
        boolean holdBack = mode == DECRYPT_MODE && padding;
        int written = 0;
        while (len > 0) {
            if (pendingCount == 16) {
                if (holdBack) {
                    block(pending, 0, out, outOff + written);
                    written += 16;
                    pendingCount = 0;
                } else {
                    break;
                }
            }
            int take = Math.min(16 - pendingCount, len);
            System.arraycopy(in, off, pending, pendingCount, take);
            pendingCount += take;
            off += take;
            len -= take;
            if (pendingCount == 16 && !holdBack) {
                block(pending, 0, out, outOff + written);
                written += 16;
                pendingCount = 0;
            }
        }
        return written;
    }

    private void block(byte[] in, int inOff, byte[] out, int outOff) {
        if (mode == ENCRYPT_MODE) {
            byte[] x = new byte[16];
            for (int i = 0; i < 16; i++) x[i] = cbc ? (byte) (in[inOff + i] ^ chain[i]) : in[inOff + i];
            aes.encrypt(x, 0, out, outOff);
            if (cbc) System.arraycopy(out, outOff, chain, 0, 16);
        } else {
            byte[] saved = new byte[16];
            System.arraycopy(in, inOff, saved, 0, 16);
            aes.decrypt(saved, 0, out, outOff);
            if (cbc) {
                for (int i = 0; i < 16; i++) out[outOff + i] ^= chain[i];
                System.arraycopy(saved, 0, chain, 0, 16);
            }
        }
    }
}

import java.security.MessageDigest;
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * Digests and ciphers through java.security and javax.crypto for crypto_peer_test.py, which runs
 * this program under java -Xint and jrun and checks the answers against hashlib and openssl enc.
 *   digest ALG HEX            the digest fed whole, in pieces of 1, 3 and 64 bytes, byte by byte,
 *                             into an array at an offset, and once more after that (the empty message)
 *   cipher TRANSFORM KEY IV HEX   encryption (IV "-" for none), then decryption of the result
 *   rc4 KEY HEX               ARCFOUR in one call and in parts of 5 and 4
 *   keys                      key lengths and the refusals
 *   million                   MD5 and SHA-1 of one million 'a': whole, in pieces of 1000 and of 997
 */
public class CryptoCheck {
    public static void main(String[] args) throws Exception {
        if (args[0].equals("digest")) digest(args[1], Hex.parse(args[2]));
        else if (args[0].equals("cipher")) cipher(args[1], Hex.parse(args[2]), args[3], Hex.parse(args[4]));
        else if (args[0].equals("rc4")) rc4(Hex.parse(args[1]), Hex.parse(args[2]));
        else if (args[0].equals("keys")) keys();
        else if (args[0].equals("million")) million();
        else throw new IllegalArgumentException(args[0]);
    }

    static void million() throws Exception {
        byte[] m = new byte[1000000];
        java.util.Arrays.fill(m, (byte) 'a');
        String[] algs = { "MD5", "SHA-1" };
        for (int k = 0; k < algs.length; k++) {
            MessageDigest d = MessageDigest.getInstance(algs[k]);
            StringBuffer line = new StringBuffer(algs[k]).append(' ').append(Hex.text(d.digest(m)));
            int[] pieces = { 1000, 997 };
            for (int p = 0; p < pieces.length; p++) {
                for (int i = 0; i < m.length; i += pieces[p]) d.update(m, i, Math.min(pieces[p], m.length - i));
                line.append(' ').append(Hex.text(d.digest()));
            }
            System.out.println(line);
        }
    }

    static void digest(String alg, byte[] m) throws Exception {
        MessageDigest d = MessageDigest.getInstance(alg);
        System.out.println("whole " + Hex.text(d.digest(m)));
        int[] pieces = { 3, 64, 1 };
        for (int k = 0; k < pieces.length; k++) {
            for (int i = 0; i < m.length; i += pieces[k]) d.update(m, i, Math.min(pieces[k], m.length - i));
            System.out.println("pieces " + Hex.text(d.digest()));
        }
        for (int i = 0; i < m.length; i++) d.update(m[i]);
        System.out.println("bytes " + Hex.text(d.digest()));
        d.update(m);
        byte[] out = new byte[d.getDigestLength() + 5];
        int n = d.digest(out, 5, d.getDigestLength());
        byte[] at = new byte[n];
        System.arraycopy(out, 5, at, 0, n);
        System.out.println("array " + n + " " + Hex.text(at));
        System.out.println("empty " + Hex.text(d.digest()));
        MessageDigest c = (MessageDigest) d.clone();
        d.update(m);
        c.update(m);
        System.out.println("clone " + MessageDigest.isEqual(d.digest(), c.digest()));
    }

    static void cipher(String transform, byte[] key, String iv, byte[] data) throws Exception {
        Cipher c = Cipher.getInstance(transform);
        SecretKeySpec k = new SecretKeySpec(key, transform.startsWith("AES") ? "AES" : "ARCFOUR");
        if (iv.equals("-")) c.init(Cipher.ENCRYPT_MODE, k);
        else c.init(Cipher.ENCRYPT_MODE, k, new IvParameterSpec(Hex.parse(iv)));
        byte[] first = c.update(data, 0, data.length / 2);
        byte[] rest = c.doFinal(data, data.length / 2, data.length - data.length / 2);
        byte[] enc = new byte[(first == null ? 0 : first.length) + rest.length];
        if (first != null) System.arraycopy(first, 0, enc, 0, first.length);
        System.arraycopy(rest, 0, enc, enc.length - rest.length, rest.length);
        System.out.println("enc " + Hex.text(enc));
        if (iv.equals("-")) c.init(Cipher.DECRYPT_MODE, k);
        else c.init(Cipher.DECRYPT_MODE, k, new IvParameterSpec(Hex.parse(iv)));
        System.out.println("dec " + Hex.text(c.doFinal(enc)));
    }

    static void rc4(byte[] key, byte[] data) throws Exception {
        Cipher c = Cipher.getInstance("ARCFOUR");
        c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(key, "ARCFOUR"));
        System.out.println("whole " + Hex.text(c.update(data)));
        c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(key, "ARCFOUR"));
        byte[] a = c.update(data, 0, 5);
        byte[] b = c.update(data, 5, data.length - 5);
        System.out.println("parts " + Hex.text(a) + Hex.text(b));
    }

    static void keys() throws Exception {
        int[] lengths = { 15, 16, 17, 24, 31, 32, 33 };
        for (int i = 0; i < lengths.length; i++) {
            Cipher c = Cipher.getInstance("AES/ECB/NoPadding");
            try {
                c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(new byte[lengths[i]], "AES"));
                System.out.println("key " + lengths[i] + " " + Hex.text(c.doFinal(new byte[16])));
            } catch (java.security.InvalidKeyException e) {
                System.out.println("key " + lengths[i] + " InvalidKeyException");
            }
        }
        Cipher c = Cipher.getInstance("AES/ECB/NoPadding");
        c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(new byte[16], "AES"));
        try {
            c.doFinal(new byte[17]);
            System.out.println("17 bytes accepted");
        } catch (javax.crypto.IllegalBlockSizeException e) {
            System.out.println("17 bytes IllegalBlockSizeException");
        }
        Cipher p = Cipher.getInstance("AES/CBC/PKCS5Padding");
        p.init(Cipher.DECRYPT_MODE, new SecretKeySpec(new byte[16], "AES"), new IvParameterSpec(new byte[16]));
        try {
            p.doFinal(new byte[16]);
            System.out.println("bad padding accepted");
        } catch (javax.crypto.BadPaddingException e) {
            System.out.println("bad padding BadPaddingException");
        }
        try {
            MessageDigest.getInstance("SHA-512x");
            System.out.println("unknown digest accepted");
        } catch (java.security.NoSuchAlgorithmException e) {
            System.out.println("unknown digest NoSuchAlgorithmException");
        }
    }
}

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.ObjectInputStream;
import java.io.ObjectOutputStream;
import java.io.Serializable;
import java.math.BigInteger;
import java.security.MessageDigest;
import java.util.zip.CRC32;
import java.util.zip.Deflater;
import java.util.zip.GZIPInputStream;
import java.util.zip.GZIPOutputStream;
import java.util.zip.Inflater;
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * The math, big-integer, zip, digest, cipher and object-stream classes, each answer printed as
 * "lib: ..." lines; the same text comes out under any Java. Run on the booted handset from its
 * application table and under java -Xint on the host.
 */
public class LibraryChecks {
    static void say(String s) { System.out.println("lib: " + s); }

    static String hex(byte[] b) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) s.append(Integer.toHexString((b[i] & 0xFF) | 0x100).substring(1));
        return s.toString();
    }

    static String bits(double d) { return Long.toHexString(Double.doubleToRawLongBits(d)); }

    public static void main(String[] args) throws Exception {
        math();
        round14();
        bigIntegers();
        zip();
        crypto();
        objects();
        say("checks done");
    }

    static void math() {
        double[] xs = { 0.0, -0.0, 0.5, -1.25, Math.PI, 1e-300, 3.0e5, 1e22, -7.75e10, Double.NaN,
                        Double.POSITIVE_INFINITY, 709.78, -745.2, 2.5, -2.5 };
        for (int i = 0; i < xs.length; i++) {
            double x = xs[i];
            say("math " + bits(x) + " sin " + bits(Math.sin(x)) + " cos " + bits(Math.cos(x)) + " tan "
                + bits(Math.tan(x)) + " exp " + bits(Math.exp(x)) + " log " + bits(Math.log(x))
                + " sqrt " + bits(Math.sqrt(x)) + " atan " + bits(Math.atan(x)) + " rint "
                + bits(Math.rint(x)) + " floor " + bits(Math.floor(x)) + " ceil " + bits(Math.ceil(x))
                + " round " + Math.round(x) + " ieee " + bits(Math.IEEEremainder(x, 1.5)) + " drem "
                + bits(x % -1.5));
        }
        say("math pow " + bits(Math.pow(-8, 1.0 / 3)) + " " + bits(Math.pow(2, 0.5)) + " "
            + bits(Math.pow(10, -3)) + " atan2 " + bits(Math.atan2(-1, -0.0)) + " asin "
            + bits(Math.asin(0.5)) + " acos " + bits(Math.acos(-0.3)) + " round "
            + Math.round(-2.5f) + " " + Math.round(2.5f) + " abs " + Math.abs(Integer.MIN_VALUE)
            + " " + Math.max(-1L, 1L << 40) + " " + Math.min(Long.MIN_VALUE, 0L));
    }

    /** Java 1.4's round: floor of the float sum (the JDK of today rounds this one down). */
    static void round14() { say("round 1.4 " + Math.round(0.49999997f)); }

    static void bigIntegers() {
        BigInteger a = new BigInteger("123456789012345678901234567890123456789012345678901234567890");
        BigInteger b = new BigInteger("-fedcba98765432100123456789abcdef", 16);
        BigInteger m = BigInteger.ONE.shiftLeft(521).subtract(BigInteger.ONE);
        say("big add " + a.add(b) + " sub " + a.subtract(b).toString(36) + " mul " + a.multiply(b));
        BigInteger[] qr = a.divideAndRemainder(b);
        say("big div " + qr[0] + " rem " + qr[1] + " mod " + a.mod(b.abs()) + " gcd " + a.gcd(b));
        say("big pow " + b.pow(7).toString(16) + " square " + a.multiply(a).bitLength());
        say("big modPow " + a.modPow(b.abs(), m).toString(16) + " even " + a.modPow(a, m.add(BigInteger.ONE)));
        say("big modInverse " + a.modInverse(m) + " shifts " + b.shiftLeft(77) + " " + b.shiftRight(33));
        say("big bits " + b.bitLength() + " " + b.bitCount() + " " + b.testBit(3) + " " + b.flipBit(200)
            + " and " + a.and(b) + " or " + a.or(b) + " xor " + a.xor(b) + " not " + b.not());
        say("big bytes " + hex(b.toByteArray()) + " " + new BigInteger(new byte[] { (byte) 0xff, 0, 1 })
            + " hash " + a.hashCode() + " " + b.hashCode());
        say("big prime " + m.isProbablePrime(30) + " " + m.add(BigInteger.valueOf(2)).isProbablePrime(30)
            + " " + new BigInteger("170141183460469231731687303715884105727").isProbablePrime(50));
        BigInteger f = BigInteger.ONE;
        for (int i = 2; i <= 300; i++) f = f.multiply(BigInteger.valueOf(i));
        say("big factorial " + f.toString().length() + " " + f.mod(BigInteger.valueOf(1000000007L))
            + " " + f.divide(BigInteger.valueOf(10).pow(600)).toString(7));
    }

    static byte[] text() {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < 300; i++) s.append("line ").append(i * 7919 % 1000).append(" of the booted handset\n");
        return s.toString().getBytes();
    }

    static void zip() throws Exception {
        byte[] data = text();
        for (int level = 0; level <= 9; level += 3) {
            Deflater d = new Deflater(level);
            d.setInput(data);
            d.finish();
            byte[] out = new byte[data.length + 100];
            int n = d.deflate(out);
            d.end();
            Inflater inf = new Inflater();
            inf.setInput(out, 0, n);
            byte[] back = new byte[data.length];
            int got = inf.inflate(back);
            CRC32 crc = new CRC32();
            crc.update(out, 0, n);
            say("zip level " + level + " " + n + " bytes crc " + Long.toHexString(crc.getValue())
                + " back " + (got == data.length && java.util.Arrays.equals(back, data)) + " finished "
                + inf.finished());
            inf.end();
        }
        ByteArrayOutputStream z = new ByteArrayOutputStream();
        GZIPOutputStream g = new GZIPOutputStream(z);
        g.write(data);
        g.close();
        GZIPInputStream gi = new GZIPInputStream(new ByteArrayInputStream(z.toByteArray()));
        ByteArrayOutputStream back = new ByteArrayOutputStream();
        byte[] buf = new byte[333];
        for (int n; (n = gi.read(buf)) > 0;) back.write(buf, 0, n);
        say("gzip round trip " + java.util.Arrays.equals(back.toByteArray(), data));
        Inflater bad = new Inflater();
        bad.setInput(new byte[] { 0x78, (byte) 0x9c, (byte) 0xff, (byte) 0xff, 0x01 });
        try {
            bad.inflate(new byte[10]);
            say("zip corrupt accepted");
        } catch (java.util.zip.DataFormatException e) {
            say("zip corrupt refused");
        }
    }

    static void crypto() throws Exception {
        byte[] million = new byte[1000000];
        java.util.Arrays.fill(million, (byte) 'a');
        say("md5 " + hex(MessageDigest.getInstance("MD5").digest(million)) + " sha1 "
            + hex(MessageDigest.getInstance("SHA-1").digest(million)));
        MessageDigest d = MessageDigest.getInstance("SHA");
        d.update("ab".getBytes());
        d.update((byte) 'c');
        say("sha abc " + hex(d.digest()));
        byte[] key = new byte[32], iv = new byte[16];
        for (int i = 0; i < 32; i++) key[i] = (byte) (i * 7 + 1);
        for (int i = 0; i < 16; i++) iv[i] = (byte) (0xf0 - i);
        byte[] plain = text();
        for (int bits = 128; bits <= 256; bits += 64) {
            byte[] k = new byte[bits / 8];
            System.arraycopy(key, 0, k, 0, k.length);
            Cipher c = Cipher.getInstance("AES/CBC/PKCS5Padding");
            c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(k, "AES"), new IvParameterSpec(iv));
            byte[] enc = c.doFinal(plain, 0, 100);
            c.init(Cipher.DECRYPT_MODE, new SecretKeySpec(k, "AES"), new IvParameterSpec(iv));
            byte[] dec = c.doFinal(enc);
            say("aes " + bits + " " + hex(enc) + " back " + (dec.length == 100 && new String(dec).equals(new String(plain, 0, 100))));
        }
        Cipher rc4 = Cipher.getInstance("ARCFOUR");
        rc4.init(Cipher.ENCRYPT_MODE, new SecretKeySpec("Secret".getBytes(), "ARCFOUR"));
        say("rc4 " + hex(rc4.doFinal("Plaintext".getBytes())));
    }

    static void objects() throws Exception {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        ObjectOutputStream out = new ObjectOutputStream(bytes);
        LibraryRecord r = new LibraryRecord();
        r.name = "record";
        r.values = new long[] { -1, Long.MAX_VALUE };
        r.ratio = Double.NaN;
        r.self = r;
        out.writeObject(r);
        out.writeObject(new Object[] { "s", new int[] { 1, 2 }, r, null, new LibraryVersioned(9) });
        out.writeDouble(-0.0);
        out.close();
        byte[] stream = bytes.toByteArray();
        say("stream " + hex(stream));
        ObjectInputStream in = new ObjectInputStream(new ByteArrayInputStream(stream));
        LibraryRecord back = (LibraryRecord) in.readObject();
        Object[] rest = (Object[]) in.readObject();
        say("read " + back.name + " " + back.values[0] + " " + back.values[1] + " "
            + bits(back.ratio) + " self " + (back.self == back) + " shared " + (rest[2] == back)
            + " versioned " + ((LibraryVersioned) rest[4]).kept + " " + ((LibraryVersioned) rest[4]).extra
            + " double " + bits(in.readDouble()));
    }
}

class LibraryRecord implements Serializable {
    String name;
    long[] values;
    double ratio;
    LibraryRecord self;
}

/** An explicit serial version and a writeObject/readObject pair with data of its own. */
class LibraryVersioned implements Serializable {
    private static final long serialVersionUID = 0x0123456789abcdefL;
    int kept;
    transient String extra;

    LibraryVersioned(int kept) { this.kept = kept; }

    private void writeObject(ObjectOutputStream out) throws java.io.IOException {
        out.defaultWriteObject();
        out.writeUTF("extra " + kept);
    }

    private void readObject(ObjectInputStream in) throws java.io.IOException, ClassNotFoundException {
        in.defaultReadObject();
        extra = in.readUTF();
    }
}

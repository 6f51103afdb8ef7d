import java.math.BigInteger;
import java.util.Random;

/**
 * Seeded random operations of java.math.BigInteger, operands from one word to a few hundred,
 * every public method; the same text must come out under any Java. Argument: rounds.
 */
public class BigIntegerOps {
    private static long state = 0x2545f4914f6cdd1dL;

    static long next() {
        state ^= state << 13;
        state ^= state >>> 7;
        state ^= state << 17;
        return state;
    }

    static int below(int n) {
        return (int) ((next() >>> 33) % n);
    }

    /** A random number of words from 1 to max, with runs of all-one and zero words now and then. */
    static BigInteger operand(int max) {
        int kind = below(10);
        if (kind == 0) return BigInteger.ZERO;
        int words = 1 + below(max);
        if (kind == 1) return BigInteger.ONE.shiftLeft(below(32 * words)).negate();
        if (kind == 2) return BigInteger.ONE.shiftLeft(1 + below(32 * words)).subtract(BigInteger.ONE);
        byte[] b = new byte[4 * words];
        int pattern = below(4);
        for (int i = 0; i < b.length; i++) {
            int r = (int) next();
            b[i] = (byte) (pattern == 0 && (i / 4) % 3 == 1 ? 0xff : pattern == 1 && (i / 4) % 3 == 2 ? 0 : r);
        }
        return new BigInteger(below(2) == 0 ? 1 : -1, b);
    }

    static String hex(byte[] b) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) {
            s.append(Character.forDigit((b[i] >> 4) & 15, 16));
            s.append(Character.forDigit(b[i] & 15, 16));
        }
        return s.toString();
    }

    static void show(String what, Object value) {
        System.out.println(what + " " + value);
    }

    static void failure(String what, Throwable t) {
        System.out.println(what + " throws " + t.getClass().getName());
    }

    static void unary(BigInteger a) {
        show("abs", a.abs());
        show("negate", a.negate());
        show("signum", new Integer(a.signum()));
        show("not", a.not());
        show("bitLength", new Integer(a.bitLength()));
        show("bitCount", new Integer(a.bitCount()));
        show("lowestSetBit", new Integer(a.getLowestSetBit()));
        show("hashCode", new Integer(a.hashCode()));
        show("intValue", new Integer(a.intValue()));
        show("longValue", new Long(a.longValue()));
        show("doubleBits", Long.toHexString(Double.doubleToLongBits(a.doubleValue())));
        show("floatBits", Integer.toHexString(Float.floatToIntBits(a.floatValue())));
        byte[] bytes = a.toByteArray();
        show("bytes", hex(bytes));
        show("fromBytes", new BigInteger(bytes));
        int radix = 2 + below(35);
        String text = a.toString(radix);
        show("radix " + radix, text);
        show("parsed", new BigInteger(text, radix));
        int n = below(200);
        show("shiftLeft " + n, a.shiftLeft(n));
        show("shiftRight " + n, a.shiftRight(n));
        show("shiftLeft -" + n, a.shiftLeft(-n));
        show("testBit " + n, String.valueOf(a.testBit(n)));
        show("setBit " + n, a.setBit(n));
        show("clearBit " + n, a.clearBit(n));
        show("flipBit " + n, a.flipBit(n));
        int e = below(12);
        show("pow " + e, a.pow(e));
    }

    static void binary(BigInteger a, BigInteger b) {
        show("add", a.add(b));
        show("subtract", a.subtract(b));
        show("multiply", a.multiply(b));
        try {
            BigInteger[] qr = a.divideAndRemainder(b);
            show("divide", a.divide(b));
            show("remainder", a.remainder(b));
            show("quotient", qr[0]);
            show("rest", qr[1]);
        } catch (ArithmeticException x) {
            failure("divide", x);
        }
        try {
            show("mod", a.mod(b));
        } catch (ArithmeticException x) {
            failure("mod", x);
        }
        show("gcd", a.gcd(b));
        show("and", a.and(b));
        show("or", a.or(b));
        show("xor", a.xor(b));
        show("andNot", a.andNot(b));
        show("compareTo", new Integer(a.compareTo(b)));
        show("compareTo(Object)", new Integer(((Comparable) a).compareTo(b)));
        show("equals", String.valueOf(a.equals(b)));
        show("equals copy", String.valueOf(a.equals(new BigInteger(a.toString()))));
        show("min", a.min(b));
        show("max", a.max(b));
    }

    static void modular(BigInteger a, BigInteger e, BigInteger m) {
        try {
            show("modPow", a.modPow(e, m));
        } catch (ArithmeticException x) {
            failure("modPow", x);
        }
        try {
            show("modInverse", a.modInverse(m));
        } catch (ArithmeticException x) {
            failure("modInverse", x);
        }
    }

    public static void main(String[] args) {
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 200;
        for (int i = 0; i < rounds; i++) {
            int max = i % 10 == 9 ? 300 : i % 3 == 0 ? 40 : 4;
            BigInteger a = operand(max), b = operand(i % 2 == 0 ? max : 3);
            show("a", a);
            show("b", b);
            unary(a);
            binary(a, b);
            binary(b, a);
            int mw = i % 10 == 9 ? 20 : 4;
            modular(operand(mw), operand(mw).abs(), operand(mw).abs());
            modular(operand(mw), operand(2), operand(mw).abs().setBit(0));
        }
        // Fixed cases: carries, one-word divisors, powers of two, negative zero parts.
        String[] fixed = {"0", "1", "-1", "4294967295", "4294967296", "-4294967296",
                          "18446744073709551615", "-18446744073709551616", "340282366920938463463374607431768211455",
                          "-9223372036854775808", "9223372036854775807", "12", "18", "8"};
        for (int i = 0; i < fixed.length; i++)
            for (int j = 0; j < fixed.length; j++)
                binary(new BigInteger(fixed[i]), new BigInteger(fixed[j]));
        long[] longs = {0, 1, -1, Long.MIN_VALUE, Long.MAX_VALUE, 4294967296L, -4294967295L};
        for (int i = 0; i < longs.length; i++)
            unary(BigInteger.valueOf(longs[i]));
        // Primes: a Mersenne prime, a Carmichael number, products.
        BigInteger m127 = BigInteger.ONE.shiftLeft(127).subtract(BigInteger.ONE);
        show("prime 2^127-1", String.valueOf(m127.isProbablePrime(50)));
        show("prime 561", String.valueOf(BigInteger.valueOf(561).isProbablePrime(50)));
        show("prime product", String.valueOf(m127.multiply(BigInteger.valueOf(2147483647)).isProbablePrime(50)));
        show("prime 2^31-1", String.valueOf(BigInteger.valueOf(2147483647).isProbablePrime(50)));
        show("prime -7", String.valueOf(BigInteger.valueOf(-7).isProbablePrime(50)));
        Random rnd = new Random(42);
        show("random bits", new BigInteger(100, rnd));
        show("random bits 0", new BigInteger(0, rnd));
        BigInteger p = BigInteger.probablePrime(96, rnd);
        show("probablePrime bits", new Integer(p.bitLength()));
        show("probablePrime prime", String.valueOf(p.isProbablePrime(50)));
        BigInteger q = new BigInteger(64, 20, rnd);
        show("prime constructor bits", new Integer(q.bitLength()));
        // Errors.
        String[] bad = {"", "-", "12a", "1 2", "--1"};
        for (int i = 0; i < bad.length; i++) {
            try {
                show("parse", new BigInteger(bad[i]));
            } catch (NumberFormatException x) {
                failure("parse '" + bad[i] + "'", x);
            }
        }
        try {
            new BigInteger(new byte[0]);
        } catch (NumberFormatException x) {
            failure("empty bytes", x);
        }
        try {
            new BigInteger(0, new byte[] {1});
        } catch (NumberFormatException x) {
            failure("signum mismatch", x);
        }
        try {
            BigInteger.ONE.pow(-1);
        } catch (ArithmeticException x) {
            failure("negative exponent", x);
        }
        try {
            BigInteger.ONE.testBit(-1);
        } catch (ArithmeticException x) {
            failure("negative bit", x);
        }
        try {
            BigInteger.valueOf(6).modInverse(BigInteger.valueOf(9));
        } catch (ArithmeticException x) {
            failure("not invertible", x);
        }
        show("done", "");
    }
}

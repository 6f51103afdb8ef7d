import java.math.BigInteger;

/**
 * Big-integer natives whose result array cannot be had: the shift natives asked for more words
 * than the heap holds raise OutOfMemoryError, leave their operand as it was, and the program
 * goes on with the heap usable.
 */
public class BigAllocationTest {
    static Throwable shift(BigInteger x, int n) {
        try {
            x.shiftLeft(n);
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    static String name(Throwable t) { return t == null ? "nothing raised" : t.getClass().getName(); }

    public static void main(String[] args) {
        BigInteger x = new BigInteger("123456789abcdef0123456789abcdef", 16);
        String before = x.toString(16);
        Check.eq("shiftLeft by 2^31-1 bits (2^26 words)", name(shift(x, Integer.MAX_VALUE)),
                 "java.lang.OutOfMemoryError");
        long words = Runtime.getRuntime().maxMemory() / 4 + 1024;
        int bits = (int) Math.min(Integer.MAX_VALUE, words * 32);
        Check.eq("shiftLeft past the heap's size", name(shift(BigInteger.ONE.negate(), bits)),
                 "java.lang.OutOfMemoryError");
        Check.eq("the operand is unchanged", x.toString(16), before);
        Check.eq("the heap is usable afterwards", x.shiftLeft(1000).shiftRight(1000).equals(x), true);
        Check.eq("a large shift that fits", BigInteger.ONE.shiftLeft(1 << 16).bitLength(), (1 << 16) + 1);
        Check.done();
    }
}

import java.math.BigInteger;

/** modPow of 1024-bit operands. */
public class ModPow {
    private static long state = 0x853c49e6748fea9bL;

    static BigInteger bits1024() {
        byte[] b = new byte[128];
        for (int i = 0; i < b.length; i++) {
            state ^= state << 13;
            state ^= state >>> 7;
            state ^= state << 17;
            b[i] = (byte) state;
        }
        b[0] |= (byte) 0x80;
        return new BigInteger(1, b);
    }

    /** n chained modPows from a fixed start; a hash of the values. */
    static int modPows(int n) {
        state = 0x853c49e6748fea9bL;
        BigInteger m = bits1024().setBit(0), e = bits1024(), x = bits1024().mod(m);
        int h = 0;
        for (int i = 0; i < n; i++) {
            x = x.modPow(e, m);
            h = h * 31 + x.hashCode();
        }
        return h;
    }

    /** "hello"; or "modpow N": two modPows to warm up, then N timed, "modpow result H ms T". */
    public static void main(String[] args) {
        if (args[0].equals("hello")) {
            System.out.println("hello");
            return;
        }
        int n = Integer.parseInt(args[1]);
        modPows(2);
        long start = System.currentTimeMillis();
        int h = modPows(n);
        long ms = System.currentTimeMillis() - start;
        System.out.println("modpow result " + h + " ms " + ms);
    }
}

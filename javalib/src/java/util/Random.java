package java.util;

/** The linear congruential generator of the Java platform (48-bit seed). */
public class Random implements java.io.Serializable {
    private static final long MULTIPLIER = 0x5DEECE66DL;
    private static final long ADDEND = 0xBL;
    private static final long MASK = (1L << 48) - 1;
    private long seed;

    public Random() { this(System.currentTimeMillis() ^ 0x5DEECE66DL); }
    public Random(long seed) { setSeed(seed); }

    public synchronized void setSeed(long seed) { this.seed = (seed ^ MULTIPLIER) & MASK; }

    protected synchronized int next(int bits) {
        seed = (seed * MULTIPLIER + ADDEND) & MASK;
        return (int) (seed >>> (48 - bits));
    }

    public int nextInt() { return next(32); }
    public int nextInt(int n) {
        if (n <= 0) throw new IllegalArgumentException("n must be positive");
        if ((n & -n) == n) return (int) ((n * (long) next(31)) >> 31);
        int bits, value;
        do {
            bits = next(31);
            value = bits % n;
        } while (bits - value + (n - 1) < 0);
        return value;
    }
    public long nextLong() { return ((long) next(32) << 32) + next(32); }
    public void nextBytes(byte[] bytes) {
        for (int i = 0, len = bytes.length; i < len;)
            for (int rnd = nextInt(), n = Math.min(len - i, 4); n-- > 0; rnd >>= 8) bytes[i++] = (byte) rnd;
    }
    public boolean nextBoolean() { return next(1) != 0; }
    public float nextFloat() { return next(24) / ((float) (1 << 24)); }
    private double nextGaussian;
    private boolean haveNextGaussian;

    /** Normally distributed values by the polar method, two from each accepted pair. */
    public synchronized double nextGaussian() {
        if (haveNextGaussian) {
            haveNextGaussian = false;
            return nextGaussian;
        }
        double v1, v2, s;
        do {
            v1 = 2 * nextDouble() - 1;
            v2 = 2 * nextDouble() - 1;
            s = v1 * v1 + v2 * v2;
        } while (s >= 1 || s == 0);
        double multiplier = StrictMath.sqrt(-2 * StrictMath.log(s) / s);
        nextGaussian = v2 * multiplier;
        haveNextGaussian = true;
        return v1 * multiplier;
    }
    public double nextDouble() { return (((long) next(26) << 27) + next(27)) / (double) (1L << 53); }
}

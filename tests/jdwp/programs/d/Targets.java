package d;

/** Methods the debug interface's tests set breakpoints in, step through and watch. */
public class Targets {
    public int count;
    public static int total;
    public Object ref;

    public static int add(int a, int b) {
        int sum = a + b;
        total += sum;
        return sum;
    }

    public int bump() {
        count = count + 1;
        return count;
    }

    /** Throws through a finally block, which rethrows the same object. */
    public static int rethrow(int n) {
        try {
            if (n > 0) throw new IllegalStateException("n");
            return n;
        } finally {
            total++;
        }
    }

    /** Catches what rethrow throws. */
    public static int caught(int n) {
        try {
            return rethrow(n);
        } catch (IllegalStateException e) {
            return -1;
        }
    }

    /** One local of each type. */
    public static double locals(int i, long j, float f, double d, Object o) {
        short s = (short) i;
        byte b = (byte) i;
        char c = 'x';
        boolean z = i > 0;
        double r = i + j + f + d + s + b + c + (z ? 1 : 0) + (o == null ? 0 : 1);
        return r;
    }

    /** Calls a native method (Object.hashCode). */
    public static int hashed(Object o) {
        return o.hashCode() + 1;
    }

    public static int nested(int n) {
        return n <= 0 ? 0 : 1 + nested(n - 1);
    }
}

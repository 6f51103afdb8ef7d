package java.lang;

/** The few numeric helpers the library itself needs. */
public final class Math {
    private Math() {}
    public static int max(int a, int b) { return a >= b ? a : b; }
    public static int min(int a, int b) { return a <= b ? a : b; }
}

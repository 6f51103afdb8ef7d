package t;

/** JNI natives of many terse signatures, and what they do with the JNI functions. */
public final class Jni {
    private int count = 3;
    private long big = 1L << 40;
    private String label = "label";
    static Object shared;
    static double ratio = 0.5;

    Jni() {}
    Jni(int count) { this.count = count; }

    // generic shim: ints, mixed classes, more than the registers hold
    static native int add(int a, int b);
    static native long mix(long l, int i, double d, float f, boolean z, byte b, char c, short s,
                           Object o);
    static native float half(float f);
    static native double sumMany(int i1, double d1, int i2, double d2, int i3, double d3, int i4,
                                 double d4, int i5, double d5, int i6, double d6, int i7,
                                 double d7, long l8, double d8, float f9, double d9, int i10);
    static native boolean negate(boolean z);
    static native char upper(char c);
    static native short neg(short s);
    static native byte twice(byte b);
    // specialised invokers
    static native double scale(double d);
    static native long ticks();
    native String concat(String s);
    static native int[] reverse(int[] a);
    native int fields(int add);
    native synchronized int locked();
    // the functions of the interface
    static native String strings(String s);
    static native String arrays(int[] a, Object[] o);
    static native String objects();
    static native String exceptions();
    static native int callBack(Jni target, int which);
    static native void throwNew(String message);
    static native Object frames(Object o);

    int count() { return count; }
    int thrower() { throw new IllegalArgumentException("from Java"); }
    static int staticTwice(int x) { return 2 * x; }
    long wide(long a, double b) { return a + (long) b; }

    /** Runs every native and says what came back. */
    public static void run() {
        Log.say("add " + add(40, 2) + " " + add(0x7fffffff, 1));
        Log.say("mix " + mix(1L << 33, -7, 2.5, 1.25f, true, (byte) -3, 'A', (short) -300, "x")
                + " " + mix(1L << 33, -7, 2.5, 1.25f, true, (byte) -3, 'A', (short) -300, null));
        // floats and doubles shown in tenths: the class library prints no floating point
        Log.say("half " + (int) (half(3.0f) * 10) + " " + (int) (half(-5.0f) * 10));
        Log.say("sumMany " + (int) sumMany(1, 2.0, 3, 4.0, 5, 6.0, 7, 8.0, 9, 10.0, 11, 12.0,
                                           13, 14.0, 15L, 16.0, 17.0f, 18.0, 19));
        Log.say("small " + negate(true) + " " + upper('q') + " " + neg((short) 7) + " "
                + twice((byte) 100));
        Log.say("scale " + (int) (scale(1.5) * 10) + " ticks " + (ticks() == 6500000000L));
        Jni j = new Jni();
        Log.say("concat " + j.concat("tail") + " " + j.concat(null));
        int[] r = reverse(new int[] {1, 2, 3, 4});
        Log.say("reverse " + r.length + ": " + r[0] + r[1] + r[2] + r[3]);
        Log.say("fields " + j.fields(4) + " count " + j.count + " big " + j.big + " label "
                + j.label + " shared " + shared + " ratio " + (int) (ratio * 10));
        Log.say("locked " + j.locked());
        Log.say("strings " + strings("hello world".substring(6)));
        Log.say("arrays " + arrays(new int[] {5, 6, 7}, new Object[] {"a", null}));
        Log.say("objects " + objects());
        Log.say("exceptions " + exceptions());
        try {
            Log.say("callBack " + callBack(j, 0));
            Log.say("callBack " + callBack(j, 1));
            Log.say("callBack " + callBack(j, 2));
        } catch (IllegalArgumentException e) {
            Log.say("callBack threw " + e.getMessage());
        }
        try {
            throwNew("thrown by a native");
        } catch (IllegalStateException e) {
            Log.say("throwNew " + e.getMessage());
        }
        Log.say("frames " + frames("kept"));
    }
}

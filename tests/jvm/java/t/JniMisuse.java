package t;

/** Natives that misuse the JNI interface: each stops the system. */
public final class JniMisuse {
    private JniMisuse() {}

    int instanceMethod() { return 1; }
    static int staticMethod() { return 2; }

    /** 0 an instance method called as static, 1 a class that is not the method's, 2 a deleted
     *  local reference, 3 a reference of a popped local frame, 4 RegisterNatives, 5 DestroyJavaVM,
     *  6 a static method called on an object. */
    static native void misuse(int which, Object object);

    public static void run(int which) {
        misuse(which, new JniMisuse());
        Log.say("misuse " + which + " returned");
    }
}

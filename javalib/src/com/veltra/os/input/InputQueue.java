package com.veltra.os.input;

/** A kernel input queue: the system's (keys and pen) or a private one. */
public final class InputQueue {
    private int unused0, unused1, unused2;
    private int queue; // 3: the kernel queue, 0 until attached

    private InputQueue() {}

    /** The system input queue. */
    public static InputQueue system() {
        InputQueue q = new InputQueue();
        q.attachSystem();
        return q;
    }

    /** A private queue of capacity events (0: 256); null when it cannot be made. */
    public static InputQueue create(int capacity) {
        InputQueue q = new InputQueue();
        return q.createQueue(capacity) != 0 ? q : null;
    }

    private native void attachSystem();
    private native int createQueue(int capacity);

    /** Waits for the next event and copies it into e (all zero when the wait was cut short). */
    public native void next(InputEvent e);
    /** Applies key-remap pairs (from, to) to e's character (null: the queue's own table). */
    public native void remap(InputEvent e, char[] pairs);
    public native void post(InputEvent e);
    public native void postKey(int type, int keyCode, int character);
    public native void postPointer(int buttons, int x, int y, long time);
    public native char[] remapTable();

    /** The 18 special key codes. */
    public static native int[] specialKeys();
    public static native char[] keyChars1();
    public static native char[] keyChars2();
    public static native char[] keyChars3();
}

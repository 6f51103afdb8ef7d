package com.veltra.audio;

/**
 * The mailbox through which the sound engine reports a song's events to its player: the end of
 * the song (type 1), a text of the song's meta events (type 2: meta type, length, track and the
 * text) and a watched controller's change (type 3: channel, track, controller and value). The
 * engine posts one event at a time and waits briefly for the one before to be taken.
 */
public final class SongEvents {
    public static final int SONG_END = 1;
    public static final int META_TEXT = 2;
    public static final int CONTROLLER = 3;

    // Written by the engine, in this order.
    private int type;
    private int pending;
    private int arg1;
    private int arg2;
    private int arg3;
    private int arg4;
    private byte[] bytes = new byte[128];

    /** One event taken from the mailbox. */
    public static final class Event {
        public final int type;
        public final int arg1, arg2, arg3, arg4;
        /** The text of a type-2 event (at most 128 bytes), else an empty array. */
        public final byte[] text;

        Event(int type, int arg1, int arg2, int arg3, int arg4, byte[] text) {
            this.type = type;
            this.arg1 = arg1;
            this.arg2 = arg2;
            this.arg3 = arg3;
            this.arg4 = arg4;
            this.text = text;
        }
    }

    /** Waits at most the given milliseconds (0: none) for the next event; null when none came. */
    public synchronized Event take(long milliseconds) throws InterruptedException {
        long end = System.currentTimeMillis() + milliseconds;
        while (pending == 0) {
            long left = end - System.currentTimeMillis();
            if (left <= 0)
                return null;
            wait(left);
        }
        byte[] text = new byte[type == META_TEXT ? Math.min(arg2, bytes.length) : 0];
        System.arraycopy(bytes, 0, text, 0, text.length);
        Event e = new Event(type, arg1, arg2, arg3, arg4, text);
        pending = 0;
        notifyAll();
        return e;
    }
}

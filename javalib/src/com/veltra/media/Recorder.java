package com.veltra.media;

/**
 * A media recorder: one native recorder handle, kept in {@link #handle}, driven by these
 * natives. Statuses as {@link Player}'s; times are microseconds.
 */
public class Recorder {
    int audio, video;          // 0, 1: what to record
    String locator;            // 2: the output
    int handle;                // 3
    int limit;                 // 4: the largest file in bytes
    int textIndex;             // 5
    String text;               // 6: the clip string of textIndex
    String text2;              // 7
    int videoParameter;        // 8

    public Recorder(String locator, boolean audio, boolean video) {
        this.locator = locator;
        this.audio = audio ? 1 : 0;
        this.video = video ? 1 : 0;
    }

    public void setLimit(int bytes) { limit = bytes; }
    public void setText(int index, String s) { textIndex = index; text = s; }
    public void setText2(String s) { text2 = s; }
    public void setVideoParameter(int v) { videoParameter = v; }
    public boolean hasHandle() { return handle != 0; }

    public native int open();
    public native int prepare();
    public native int closeStatus();
    public native long getTime();
    public native int applyLocator();
    public native int applyLimit();
    public native void applyText();
    public native void applyText2();
    public native int start();
    public native int pause();
    public native int stop();
    public native int reset();
    public native void close(int unused);
    public native void postCloseEvent();
    public native void destroy(int unused);
    /** Waits for the next event; its time (microseconds) goes to time[0]. */
    public native int waitEvent(long[] time);
}

package com.veltra.media;

import com.veltra.audio.MediaObject;

/**
 * A media recorder: one native recorder handle, kept in {@link #handle}, driven by these
 * natives. Statuses as {@link Player}'s; times are microseconds.
 */
public class Recorder extends MediaObject {
    // Words 0-3 are the media object's.
    int audio, video;          // 4, 5: what to record
    String locator;            // 6: the output
    int handle;                // 7
    int limit;                 // 8: the largest file in bytes
    int textIndex;             // 9
    String text;               // 10: the clip string of textIndex
    String text2;              // 11
    int videoParameter;        // 12
    int captureRoute;          // 13: whether start asked for the capture route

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

package com.veltra.media;

import com.veltra.audio.MediaObject;
import com.veltra.grl.ScreenComponent;

/**
 * A media player: one native player handle, kept in {@link #handle}, driven by these natives.
 * Times are microseconds (-1 unknown). A status is 0 done, 1 no handle could be made, 2 out of
 * memory, 3 not allowed now, 4 failed, 5 interrupted. The source's four clip strings arrive in
 * {@link #getData} with the encoding the player reported for each.
 */
public class Player extends MediaObject {
    /** Source kinds for which the player reads the clip's duration and frame rate. */
    public static final int KIND_MPEG4 = 1000, KIND_MP3 = 1005, KIND_WAV = 1006;
    /** The source kind of a stream: a locator of the scheme "rtsp". */
    public static final int KIND_RTSP = 1501;
    /** The largest time: a stop time of this value clears the stop time. */
    public static final long NO_STOP_TIME = Long.MAX_VALUE;

    // Words 0-3 are the media object's.
    int repeat;                 // 4
    ScreenComponent display;    // 5
    String locator;             // 6
    int handle;                 // 7
    int kind;                   // 8
    byte[] data0, data1, data2, data3; // 9-12
    int info0, info1, info2, info3;    // 13-16

    public Player(String locator, int kind) {
        this.locator = locator;
        this.kind = kind;
    }

    /** A player of the locator, of the source kind {@link #kindOf} gives it. */
    public Player(String locator) {
        this(locator, kindOf(locator));
    }

    /**
     * The source kind of a locator: a stream for the scheme "rtsp:" (in any case), else by the
     * file name's extension (".mp3", ".wav"; in any case), else an MPEG-4 or 3GP file; 0 for
     * null or an empty locator.
     */
    public static int kindOf(String locator) {
        if (locator == null || locator.length() == 0) return 0;
        if (locator.regionMatches(true, 0, "rtsp:", 0, 5)) return KIND_RTSP;
        int end = locator.length();
        // Only the path counts: a query or fragment of a file URL does not name its kind.
        int cut = locator.indexOf('?');
        if (cut >= 0) end = cut;
        cut = locator.indexOf('#');
        if (cut >= 0 && cut < end) end = cut;
        if (endsWith(locator, end, ".mp3")) return KIND_MP3;
        if (endsWith(locator, end, ".wav")) return KIND_WAV;
        return KIND_MPEG4;
    }

    private static boolean endsWith(String s, int end, String suffix) {
        int at = end - suffix.length();
        return at >= 0 && s.regionMatches(true, at, suffix, 0, suffix.length());
    }

    public void setRepeat(int count) { repeat = count; }
    public void setDisplay(ScreenComponent c) { display = c; }
    public boolean hasHandle() { return handle != 0; }
    public byte[] getData(int i) {
        return i == 0 ? data0 : i == 1 ? data1 : i == 2 ? data2 : i == 3 ? data3 : null;
    }
    public int getDataInfo(int i) {
        return i == 0 ? info0 : i == 1 ? info1 : i == 2 ? info2 : i == 3 ? info3 : -1;
    }

    public native int open();
    public native void setVideoTarget(int explicitPosition);
    public native int prefetch();
    public native int start();
    public native int pause();
    public native void stop();
    public native void close();
    public native void postCloseEvent();
    public native void destroy(int unused);
    /** Waits for the next event; its time (microseconds) goes to time[0]. */
    public native int waitEvent(long[] time);
    public native long setMediaTime(long microseconds);
    public native long getMediaTime();
    public native long getDuration();
    public native void setStopTime(long microseconds);
    public native long getStopTime();
    public native int getSourceWidth();
    public native int getSourceHeight();
    public native int getDisplayWidth();
    public native int getDisplayHeight();
    public native int getDisplayX();
    public native int getDisplayY();
    public native void setDisplayLocation(int x, int y);
    public native void setDisplaySize(int w, int h);
    public native void setDisplayMode(int mode);
    public native int skipFrames(int frames);
    public native int seekFrame(int frame);
    public native long frameToTime(int frame);
    public native int timeToFrame(int microseconds, int unused);
    public native void setVolume(int level);
}

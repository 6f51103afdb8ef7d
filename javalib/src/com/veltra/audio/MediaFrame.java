package com.veltra.audio;

/** A copy of a frame the media framework holds. */
public class MediaFrame {
    public int record;
    public byte[] data;

    /** Copies the frame into {@code data}, growing it when short; the byte count. */
    public native int fetchFrame();
}

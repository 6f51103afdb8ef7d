package com.veltra.voice;

import java.io.IOException;

/**
 * Spoken tags: the object that opens the recogniser owns it and alone records, trains and
 * matches. A tag is trained from one or more recordings of a word into a template, which the
 * caller stores itself and hands back with {@link #addTag}; a match names the stored tag the
 * word heard is nearest to. The raw capture records up to 64000 bytes of 8 kHz microphone PCM and
 * plays them back once.
 */
public class VoiceTag {
    /** The length of a template. */
    public static final int TEMPLATE_BYTES = 183;

    private int unused;

    /** Takes the recogniser; false while another object owns it. */
    public native boolean open();
    public native void close();
    /** Records one utterance for training, listening at most the given seconds. */
    public native void record(int seconds) throws IOException;
    /** The template of the recordings made since the last training. */
    public native byte[] train() throws IOException;
    /** The name of the stored tag the word heard within the given seconds matches. */
    public native String match(int seconds) throws IOException;

    public static native boolean addTag(String name, byte[] template);
    public static native boolean deleteTag(String name);
    /** Writes every tag's name, one a line, to the kernel debug channel. */
    public static native void listTags();
    public static native boolean capture();
    public static native void playCapture();
}

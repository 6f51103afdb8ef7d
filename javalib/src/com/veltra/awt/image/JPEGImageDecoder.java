package com.veltra.awt.image;

import java.io.InputStream;

/**
 * Decodes a JPEG stream for an image producer: the header is reported through sendHeaderInfo,
 * then every row through sendPixels as ints 0x00RRGGBB (a progressive picture in several passes
 * over the same rows). A call-back answering false ends decoding quietly; a damaged picture
 * raises sun.awt.image.ImageFormatException; a stream that ends early is decoded as far as it
 * goes.
 */
public class JPEGImageDecoder {
    private final InputStream input;

    static {
        initIDs(InputStream.class);
    }

    public JPEGImageDecoder(InputStream input) {
        this.input = input;
    }

    /** Decodes the whole stream, reading it through a buffer of the size given. */
    public void produceImage(int bufferSize) throws sun.awt.image.ImageFormatException {
        readImage(input, new byte[bufferSize]);
    }

    /** The picture's size; false ends decoding. */
    protected boolean sendHeaderInfo(int width, int height, boolean gray, boolean progressive) {
        return true;
    }

    /** One row of 0x00RRGGBB pixels; false ends decoding. */
    protected boolean sendPixels(int[] row, int y) {
        return true;
    }

    /** Rows of bytes are never sent: every picture is delivered as RGB. */
    protected boolean sendPixels(byte[] row, int y) {
        return true;
    }

    private static native void initIDs(Class streamClass);
    private native void readImage(InputStream stream, byte[] buffer)
        throws sun.awt.image.ImageFormatException;
}

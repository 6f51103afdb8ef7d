package com.veltra.awt.image;

import java.io.IOException;
import java.io.InputStream;

/**
 * Decodes a PNG picture that arrives in chunks into palette indexes (format 3), RGB565 (6) or
 * ARGB (11) pixels, optionally stepped down to a requested size. The natives keep their results
 * and state in the fields by position.
 */
public final class PngRowDecoder {
    /** Error codes. */
    public static final int LIBRARY_ERROR = 3, UNSUPPORTED = 4, NO_MEMORY = 5, NOT_PNG = 9,
            HEADER_ONLY = 99;

    int w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11;
    int headerDone;            // 12
    int complete;              // 13
    int headerOnly;            // 14
    int w15;
    int width, height;         // 16, 17
    int wantWidth, wantHeight; // 18, 19
    int keepAspect, noClamp, keepWidth; // 20, 21, 22
    int rowAccumulator;        // 23
    int rowLength;             // 24
    int rowCount;              // 25
    int lastRow;               // 26
    int minusOne;              // 27
    int background;            // 28
    int transparent;           // 29
    int format;                // 30
    byte[] bytes;              // 31
    short[] shorts;            // 32
    int[] ints;                // 33
    int[] palette;             // 34
    int w35;
    int error;                 // 36
    int record;                // 37

    public PngRowDecoder(int wantWidth, int wantHeight) {
        this.wantWidth = wantWidth;
        this.wantHeight = wantHeight;
    }

    public void setHeaderOnly(boolean only) { headerOnly = only ? 1 : 0; }

    public void setAspect(boolean keep, boolean keepWidth, boolean noClamp) {
        keepAspect = keep ? 1 : 0;
        this.keepWidth = keepWidth ? 1 : 0;
        this.noClamp = noClamp ? 1 : 0;
    }

    /** Feeds the stream in chunks of chunkSize bytes; true once the picture is complete. */
    public boolean decode(InputStream in, int chunkSize) throws IOException {
        if (!pngInit()) throw new OutOfMemoryError("png decoder");
        try {
            byte[] buf = new byte[chunkSize];
            int n;
            while (complete == 0 && error == 0 && (n = in.read(buf, 0, chunkSize)) > 0)
                pngProcess(buf, n);
            return complete != 0 && error == 0;
        } finally {
            pngDispose();
        }
    }

    public int getWidth() { return width; }
    public int getHeight() { return height; }
    public int getError() { return error; }
    public int getFormat() { return format; }
    public int getRowLength() { return rowLength; }
    /** Rows of the target: the requested height, or the picture's. */
    public int getRows() {
        int n = format == 3 ? bytes.length : format == 6 ? shorts.length : ints.length;
        return rowLength > 0 ? n / rowLength : 0;
    }
    public byte[] getBytes() { return bytes; }
    public short[] getShorts() { return shorts; }
    public int[] getInts() { return ints; }
    public int[] getPalette() { return palette; }
    public int getTransparent() { return transparent; }
    public int getBackground() { return background; }

    private native boolean pngInit();
    private native void pngProcess(byte[] data, int length);
    private native void pngDispose();
}

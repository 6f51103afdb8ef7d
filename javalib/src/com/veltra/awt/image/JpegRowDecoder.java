package com.veltra.awt.image;

import java.io.IOException;
import java.io.InputStream;

/**
 * Decodes a JPEG picture that arrives in chunks into RGB565 pixels, optionally stepped down to a
 * requested size, and reads the EXIF text fields of camera pictures. The natives keep their
 * results and state in the fields by position.
 */
public final class JpegRowDecoder {
    /** Error codes. */
    public static final int BAD_EXIF = 1, BAD_HEADER = 3, LIBRARY_ERROR = 7;

    int w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11;
    int headerDone;             // 12
    int complete;               // 13
    StringBuffer make, model, dateTime, dateTimeOriginal, dateTimeDigitized; // 14-18
    int w19, w20;
    StringBuffer description;   // 21
    int width, height;          // 22, 23
    int outputWidth, outputHeight; // 24, 25: of the library's (reduced) output
    int wantWidth, wantHeight;  // 26, 27: 0 for the full size
    int rowAccumulator;         // 28
    int keepAspect, noClamp, keepWidth; // 29, 30, 31
    int rowLength;              // 32
    int w33;
    byte[] chunk;               // 34
    int chunkCount;             // 35
    int needMore;               // 36
    int skip;                   // 37
    int w38, w39;
    short[] pixels;             // 40
    int error;                  // 41
    int record;                 // 42

    /** A decoder of the full size, or of the size given (0, 0: full). */
    public JpegRowDecoder(int wantWidth, int wantHeight) {
        this.wantWidth = wantWidth;
        this.wantHeight = wantHeight;
        make = new StringBuffer();
        model = new StringBuffer();
        dateTime = new StringBuffer();
        dateTimeOriginal = new StringBuffer();
        dateTimeDigitized = new StringBuffer();
        description = new StringBuffer();
    }

    public void setAspect(boolean keep, boolean keepWidth, boolean noClamp) {
        keepAspect = keep ? 1 : 0;
        this.keepWidth = keepWidth ? 1 : 0;
        this.noClamp = noClamp ? 1 : 0;
    }

    /**
     * Reads the stream in chunks of up to chunkSize bytes until the picture is decoded (or only
     * its header, with headerOnly); false when the data ran out or an error code was set.
     */
    public boolean decode(InputStream in, int chunkSize, boolean headerOnly) throws IOException {
        if (!jpegInit()) throw new OutOfMemoryError("jpeg decoder");
        try {
            chunk = new byte[chunkSize < 64 ? 64 : chunkSize];
            chunkCount = 0;
            while (true) {
                int done = headerOnly ? jpegReadHeader(0) : jpegDecode(0);
                if (done == 1) return true;
                if (error != 0) return false;
                if (needMore == 0 && chunkCount > 0) return false;
                if (!refill(in, chunkSize)) return false;
            }
        } finally {
            jpegDispose();
        }
    }

    // Appends up to chunkSize bytes after the ones not read yet (skipping what the decoder
    // skips), growing the buffer when the unread bytes fill it.
    private boolean refill(InputStream in, int chunkSize) throws IOException {
        while (skip > 0) {
            long n = in.skip(skip);
            if (n <= 0) {
                if (in.read() < 0) return false;
                n = 1;
            }
            skip -= (int) n;
        }
        if (chunk.length - chunkCount < chunkSize) {
            byte[] bigger = new byte[chunkCount + chunkSize];
            System.arraycopy(chunk, 0, bigger, 0, chunkCount);
            chunk = bigger;
        }
        int n = in.read(chunk, chunkCount, chunkSize);
        if (n <= 0) return false;
        chunkCount += n;
        jpegSetInput();
        return true;
    }

    public int getWidth() { return width; }
    public int getHeight() { return height; }
    public int getOutputWidth() { return outputWidth; }
    public int getOutputHeight() { return outputHeight; }
    public int getRowLength() { return rowLength; }
    public short[] getPixels() { return pixels; }
    public int getError() { return error; }
    public boolean isComplete() { return complete != 0; }
    public String getMake() { return make.toString(); }
    public String getModel() { return model.toString(); }
    public String getDateTime() { return dateTime.toString(); }
    public String getDateTimeOriginal() { return dateTimeOriginal.toString(); }
    public String getDateTimeDigitized() { return dateTimeDigitized.toString(); }
    public String getDescription() { return description.toString(); }

    private native boolean jpegInit();
    private native void jpegSetInput();
    private native int jpegReadHeader(int unused);
    private native int jpegDecode(int unused);
    private native void jpegDispose();
}

package com.sun.imageio.plugins.jpeg;

import java.awt.image.BufferedImage;
import java.awt.image.RenderedImage;
import java.io.IOException;
import javax.imageio.IIOException;
import javax.imageio.IIOImage;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.metadata.IIOMetadata;
import javax.imageio.plugins.jpeg.JPEGHuffmanTable;
import javax.imageio.plugins.jpeg.JPEGQTable;
import javax.imageio.stream.ImageOutputStream;

/**
 * The JPEG writer on libjpeg's compressor: one native writer record per writer, the image's rows
 * handed over one at a time through {@link #grabPixels}, an EXIF segment written from
 * {@link JPEGMetadata} when the image carries one. Colour images are written as YCbCr with the
 * example tables of the JPEG standard scaled to the quality asked for, grey images as one
 * component.
 */
public class JPEGImageWriter extends ImageWriter {
    // libjpeg's colour space codes.
    static final int JCS_GRAYSCALE = 1, JCS_RGB = 2, JCS_YCbCr = 3;

    private int structPointer;
    private ImageOutputStream ios;
    private BufferedImage image;
    private byte[] row;
    private int bands;
    private JPEGMetadata exif;
    private int warnings;
    private String lastWarning;

    static {
        initWriterIDs(ImageOutputStream.class, JPEGQTable.class, JPEGHuffmanTable.class);
    }

    public JPEGImageWriter() {
        structPointer = initJPEGImageWriter();
    }

    public void setOutput(Object output) {
        if (output != null && !(output instanceof ImageOutputStream)) throw new IllegalArgumentException("Illegal output type!");
        super.setOutput(output);
        ios = (ImageOutputStream) output;
        if (ios != null) setDest(structPointer, ios);
    }

    /** A request from another thread or a call-back: the write in progress stops. */
    public void abort() {
        super.abort();
        if (structPointer != 0) abortWrite(structPointer);
    }

    public void reset() {
        super.reset();
        ios = null;
        if (structPointer != 0) resetWriter(structPointer);
    }

    public void dispose() {
        if (structPointer != 0) {
            disposeWriter(structPointer);
            structPointer = 0;
        }
    }

    /** The warnings libjpeg gave, and the last one's text. */
    public int warnings() {
        return warnings;
    }

    public String lastWarning() {
        return lastWarning;
    }

    public void write(IIOMetadata streamMetadata, IIOImage iioImage, ImageWriteParam param) throws IOException {
        if (ios == null) throw new IllegalStateException("Output has not been set!");
        if (iioImage == null) throw new IllegalArgumentException("image == null!");
        RenderedImage ri = iioImage.getRenderedImage();
        if (!(ri instanceof BufferedImage)) throw new IIOException("Unsupported image type");
        clearAbortRequest();
        image = (BufferedImage) ri;
        IIOMetadata m = iioImage.getMetadata();
        exif = m instanceof JPEGMetadata ? (JPEGMetadata) m : null;
        boolean grey = image.getType() == BufferedImage.TYPE_BYTE_GRAY;
        bands = grey ? 1 : 3;
        int width = image.getWidth(), height = image.getHeight();
        row = new byte[width * bands];
        float quality = param != null && param.getCompressionMode() == ImageWriteParam.MODE_EXPLICIT
                            ? param.getCompressionQuality() : 0.75f;
        boolean progressive = param != null && param.isProgressive();
        JPEGQTable[] q = grey ? new JPEGQTable[] {scaled(JPEGQTable.K1Luminance, quality)}
                              : new JPEGQTable[] {scaled(JPEGQTable.K1Luminance, quality), scaled(JPEGQTable.K2Chrominance, quality)};
        JPEGHuffmanTable[] dc = grey ? new JPEGHuffmanTable[] {JPEGHuffmanTable.StdDCLuminance}
                                     : new JPEGHuffmanTable[] {JPEGHuffmanTable.StdDCLuminance, JPEGHuffmanTable.StdDCChrominance};
        JPEGHuffmanTable[] ac = grey ? new JPEGHuffmanTable[] {JPEGHuffmanTable.StdACLuminance}
                                     : new JPEGHuffmanTable[] {JPEGHuffmanTable.StdACLuminance, JPEGHuffmanTable.StdACChrominance};
        int[] bandSizes = new int[bands];
        int[] ids = new int[bands], h = new int[bands], v = new int[bands], sel = new int[bands];
        for (int b = 0; b < bands; b++) {
            bandSizes[b] = 8;
            ids[b] = b + 1;
            h[b] = v[b] = b == 0 && !grey ? 2 : 1;
            sel[b] = b == 0 ? 0 : 1;
        }
        boolean aborted = writeImage(structPointer, row, grey ? JCS_GRAYSCALE : JCS_RGB, grey ? JCS_GRAYSCALE : JCS_YCbCr,
                                     bands, bandSizes, width, width, height, 1, 1, q, true, dc, ac, true, false,
                                     progressive, 0, null, ids, h, v, sel, exif != null, 0);
        image = null;
        row = null;
        if (aborted) clearAbortRequest();
    }

    private static JPEGQTable scaled(JPEGQTable base, float quality) {
        // The usual quality curve: 50 keeps the example tables, 100 makes every entry 1.
        int qi = (int) (quality * 100 + 0.5f);
        if (qi < 1) qi = 1;
        if (qi > 100) qi = 100;
        float scale = qi < 50 ? 50.0f / qi : (200 - 2 * qi) / 100.0f;
        return base.getScaledInstance(scale, true);
    }

    private static byte[] zeroEnded(String s) {
        if (s == null) return null;
        byte[] b = new byte[s.length() + 1];
        for (int i = 0; i < s.length(); i++) b[i] = (byte) s.charAt(i);
        return b;
    }

    // --- call-backs of the natives ---------------------------------------------------------

    /** Fills the row buffer with the samples of the image's row y. */
    private void grabPixels(int y) {
        int w = image.getWidth();
        for (int x = 0; x < w; x++) {
            int rgb = image.getRGB(x, y);
            if (bands == 1) {
                row[x] = (byte) rgb;
            } else {
                row[3 * x] = (byte) (rgb >> 16);
                row[3 * x + 1] = (byte) (rgb >> 8);
                row[3 * x + 2] = (byte) rgb;
            }
        }
        if (abortRequested()) abortWrite(structPointer);
    }

    /** After the start of the picture: the EXIF segment of the image's metadata. */
    private void writeMetadata() throws IOException {
        if (exif == null) return;
        writeExifSegment(structPointer, zeroEnded(exif.dateTime), zeroEnded(exif.dateTimeOriginal),
                         zeroEnded(exif.dateTimeDigitized), zeroEnded(exif.make), zeroEnded(exif.model));
    }

    private void warningOccurred(int code) {
        warnings++;
    }

    private void warningWithMessage(String message) {
        warnings++;
        lastWarning = message;
    }

    // --- natives -----------------------------------------------------------------------------

    private static native void initWriterIDs(Class iosClass, Class qTableClass, Class huffClass);

    private native int initJPEGImageWriter();

    private native void setDest(int structPointer, ImageOutputStream ios);

    private native void writeTables(int structPointer, JPEGQTable[] qtables, JPEGHuffmanTable[] DCHuffmanTables,
                                    JPEGHuffmanTable[] ACHuffmanTables);

    private native boolean writeImage(int structPointer, byte[] data, int inCsType, int outCsType, int numBands,
                                      int[] bandSizes, int srcWidth, int destWidth, int destHeight, int stepX,
                                      int stepY, JPEGQTable[] qtables, boolean writeDQT,
                                      JPEGHuffmanTable[] DCHuffmanTables, JPEGHuffmanTable[] ACHuffmanTables,
                                      boolean writeDHT, boolean optimizeHuffman, boolean progressive, int numScans,
                                      int[] scans, int[] componentIds, int[] HsamplingFactors, int[] VsamplingFactors,
                                      int[] QtableSelectors, boolean haveMetadata, int restartInterval)
        throws IOException;

    private native void writeExifSegment(int structPointer, byte[] dateTime, byte[] dateTimeOriginal,
                                         byte[] dateTimeDigitized, byte[] make, byte[] model) throws IOException;

    private native void abortWrite(int structPointer);

    private native void resetWriter(int structPointer);

    private static native void disposeWriter(int structPointer);

    /** Writes a stream of the tables alone (the abbreviated form that pictures without tables use). */
    public void writeTables() throws IOException {
        if (ios == null) throw new IllegalStateException("Output has not been set!");
        writeTables(structPointer, new JPEGQTable[] {JPEGQTable.K1Luminance},
                    new JPEGHuffmanTable[] {JPEGHuffmanTable.StdDCLuminance},
                    new JPEGHuffmanTable[] {JPEGHuffmanTable.StdACLuminance});
    }
}

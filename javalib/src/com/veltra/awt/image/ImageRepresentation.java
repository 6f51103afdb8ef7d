package com.veltra.awt.image;

import java.awt.image.IndexColorModel;
import sun.awt.image.ByteComponentRaster;
import sun.awt.image.IntegerComponentRaster;

/**
 * Where a decoder's pixels land: indexed pixels stored through their colour map into an int
 * raster, byte pixels copied into a byte raster, and byte pixels whose colour maps change from
 * frame to frame merged into the picture's one map.
 */
public class ImageRepresentation {
    int width, height;
    int availinfo;
    Object image, consumerLock, raster, colorModel;
    int hints, offscreen, numWaiters, java10, java11, java12, java13;
    int transparentIndex = -1; // 14: of the merged colour map
    int mapCount;              // 15: entries of the merged colour map

    public ImageRepresentation() {}

    public int getTransparentIndex() { return transparentIndex; }
    public int getMapCount() { return mapCount; }
    public void setMergedMap(int count, int transparent) {
        mapCount = count;
        transparentIndex = transparent;
    }

    /** Stores lut[pixel] for each byte pixel of the w x h area at (x, y). */
    public native void setICMpixels(int x, int y, int w, int h, int[] lut, byte[] pix, int off,
                                    int scansize, IntegerComponentRaster raster);

    /** Copies the w x h byte pixels to (x, y) of the raster's band at channelOffset. */
    public native void setBytePixels(int x, int y, int w, int h, byte[] pix, int off,
                                     int scansize, ByteComponentRaster raster,
                                     int channelOffset);

    /**
     * Merges model's colour map into lut (of n entries, transparent index t) and stores the
     * pixels through the merged indexes: 1, or 0 when the map would exceed 256 entries.
     */
    public native int setDiffICM(int x, int y, int w, int h, int[] lut, int t, int n,
                                 IndexColorModel model, byte[] pix, int off, int scansize,
                                 ByteComponentRaster raster, int channelOffset);
}

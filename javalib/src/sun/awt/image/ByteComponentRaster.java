package sun.awt.image;

/** A raster of byte samples: offsets of the bands, row and pixel strides, the data array. */
public class ByteComponentRaster {
    int width, height;
    int minX, minY;
    int sampleModelTranslateX, sampleModelTranslateY;
    int numBands, numDataElements;
    Object sampleModel, dataBuffer, parent;
    int type;
    protected int[] dataOffsets;    // 12
    protected int scanlineStride;   // 13
    protected int pixelStride;      // 14
    protected byte[] data;            // 15

    public ByteComponentRaster(int width, int height, int scanlineStride, int pixelStride,
                              int offset, byte[] data) {
        this.width = width;
        this.height = height;
        this.scanlineStride = scanlineStride;
        this.pixelStride = pixelStride;
        this.dataOffsets = new int[] {offset};
        this.data = data;
        numBands = numDataElements = 1;
    }

    public int getWidth() { return width; }
    public int getHeight() { return height; }
    public int getScanlineStride() { return scanlineStride; }
    public int getPixelStride() { return pixelStride; }
    public int[] getDataOffsets() { return dataOffsets; }
    public byte[] getDataStorage() { return data; }
}

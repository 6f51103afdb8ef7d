package javax.imageio;

/** How a writer should encode: the compression quality (0 to 1) when one is set. */
public class ImageWriteParam {
    public static final int MODE_DISABLED = 0;
    public static final int MODE_DEFAULT = 1;
    public static final int MODE_EXPLICIT = 2;

    protected int compressionMode = MODE_DEFAULT;
    protected float compressionQuality = 0.75f;
    protected boolean progressive;

    public void setCompressionMode(int mode) {
        if (mode < MODE_DISABLED || mode > MODE_EXPLICIT) throw new IllegalArgumentException("Illegal value for mode!");
        compressionMode = mode;
    }

    public int getCompressionMode() {
        return compressionMode;
    }

    public void setCompressionQuality(float quality) {
        if (compressionMode != MODE_EXPLICIT) throw new IllegalStateException("Compression mode not MODE_EXPLICIT!");
        if (quality < 0.0f || quality > 1.0f) throw new IllegalArgumentException("Quality out-of-bounds!");
        compressionQuality = quality;
    }

    public float getCompressionQuality() {
        return compressionQuality;
    }

    /** The writer's own choice: progressive scans when set. */
    public void setProgressive(boolean on) {
        progressive = on;
    }

    public boolean isProgressive() {
        return progressive;
    }
}

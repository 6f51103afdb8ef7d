package javax.imageio.metadata;

/** What an image file says about its image, besides the pixels. */
public abstract class IIOMetadata {
    protected IIOMetadata() {
    }

    public abstract boolean isReadOnly();
}

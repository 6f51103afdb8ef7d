package javax.imageio;

import java.awt.image.RenderedImage;
import java.util.List;
import javax.imageio.metadata.IIOMetadata;

/** An image with its thumbnails and its metadata, as a writer takes it. */
public class IIOImage {
    protected RenderedImage image;
    protected List thumbnails;
    protected IIOMetadata metadata;

    public IIOImage(RenderedImage image, List thumbnails, IIOMetadata metadata) {
        if (image == null) throw new IllegalArgumentException("image == null!");
        this.image = image;
        this.thumbnails = thumbnails;
        this.metadata = metadata;
    }

    public RenderedImage getRenderedImage() {
        return image;
    }

    public IIOMetadata getMetadata() {
        return metadata;
    }

    public List getThumbnails() {
        return thumbnails;
    }
}

package java.awt.image;

/** An image whose pixels can be read: its size. */
public interface RenderedImage {
    int getWidth();

    int getHeight();
}

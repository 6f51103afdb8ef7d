package sun.awt.image;

/** A picture whose data cannot be decoded. */
public class ImageFormatException extends Exception {
    public ImageFormatException(String s) {
        super(s);
    }
}

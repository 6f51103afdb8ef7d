package javax.imageio;

import java.io.IOException;

/** A failure of reading or writing an image. */
public class IIOException extends IOException {
    public IIOException(String message) {
        super(message);
    }
}

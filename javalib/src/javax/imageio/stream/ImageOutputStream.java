package javax.imageio.stream;

import java.io.IOException;

/** Where an image writer puts its bytes. */
public interface ImageOutputStream {
    void write(int b) throws IOException;

    void write(byte[] b) throws IOException;

    void write(byte[] b, int off, int len) throws IOException;

    void flush() throws IOException;

    void close() throws IOException;
}

package java.util.zip;

import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.OutputStream;

/** A stream that keeps a checksum of the bytes written through it. */
public class CheckedOutputStream extends FilterOutputStream {
    private final Checksum checksum;

    public CheckedOutputStream(OutputStream out, Checksum checksum) {
        super(out);
        this.checksum = checksum;
    }

    public void write(int b) throws IOException {
        out.write(b);
        checksum.update(b);
    }
    public void write(byte[] buffer, int offset, int length) throws IOException {
        out.write(buffer, offset, length);
        checksum.update(buffer, offset, length);
    }
    public Checksum getChecksum() { return checksum; }
}

package java.util.zip;

import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;

/** A stream that keeps a checksum of the bytes read through it. */
public class CheckedInputStream extends FilterInputStream {
    private final Checksum checksum;

    public CheckedInputStream(InputStream in, Checksum checksum) {
        super(in);
        this.checksum = checksum;
    }

    public int read() throws IOException {
        int b = in.read();
        if (b >= 0) checksum.update(b);
        return b;
    }
    public int read(byte[] buffer, int offset, int length) throws IOException {
        int n = in.read(buffer, offset, length);
        if (n > 0) checksum.update(buffer, offset, n);
        return n;
    }
    /** Skips by reading, so that the skipped bytes count in the checksum. */
    public long skip(long n) throws IOException {
        byte[] buffer = new byte[512];
        long total = 0;
        while (total < n) {
            int got = read(buffer, 0, (int) Math.min(buffer.length, n - total));
            if (got < 0) break;
            total += got;
        }
        return total;
    }
    public Checksum getChecksum() { return checksum; }
}

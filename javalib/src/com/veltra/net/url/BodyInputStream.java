package com.veltra.net.url;

import java.io.IOException;
import java.io.InputStream;

/**
 * A response body over the connection's stream: a known length, chunked transfer coding, or up to
 * the end of the stream (length -1). A body cut short is an IOException, never a quiet end.
 */
final class BodyInputStream extends InputStream {
    private final InputStream in;
    private final boolean chunked;
    private long left;      // bytes left of the body or of the current chunk; -1 to the end
    private boolean done;

    BodyInputStream(InputStream in, long length, boolean chunked) throws IOException {
        this.in = in;
        this.chunked = chunked;
        this.left = length;
        if (chunked) nextChunk();
        else done = length == 0;
    }

    /**
     * A line of the stream without its CR LF (or LF); null at the end of the stream before any
     * byte of it; IOException for a line longer than max.
     */
    static String readLine(InputStream in, int max) throws IOException {
        StringBuffer b = new StringBuffer();
        for (;;) {
            int c = in.read();
            if (c < 0) {
                if (b.length() == 0) return null;
                break;
            }
            if (c == '\n') break;
            if (c != '\r') b.append((char) c);
            if (b.length() > max) throw new IOException("line too long");
        }
        return b.toString();
    }

    private String line() throws IOException {
        String l = readLine(in, 8192);
        if (l == null) throw new IOException("Premature EOF");
        return l;
    }

    private void nextChunk() throws IOException {
        String size = line().trim();
        int semi = size.indexOf(';');
        if (semi >= 0) size = size.substring(0, semi).trim();
        try {
            left = Long.parseLong(size, 16);
        } catch (NumberFormatException e) {
            throw new IOException("Bogus chunk size");
        }
        if (left < 0) throw new IOException("Bogus chunk size");
        if (left == 0) {
            while (line().length() > 0) {
                // trailer fields
            }
            done = true;
        }
    }

    public int read() throws IOException {
        byte[] one = new byte[1];
        return read(one, 0, 1) < 0 ? -1 : one[0] & 255;
    }

    public int read(byte[] b, int off, int len) throws IOException {
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        if (done) return -1;
        if (len == 0) return 0;
        int want = left < 0 ? len : (int) Math.min(len, left);
        int n = in.read(b, off, want);
        if (n < 0) {
            if (left < 0) {
                done = true;
                return -1;
            }
            throw new IOException("Premature EOF");
        }
        if (left >= 0) {
            left -= n;
            if (left == 0) {
                if (chunked) {
                    line();
                    nextChunk();
                } else {
                    done = true;
                }
            }
        }
        return n;
    }

    public int available() throws IOException {
        if (done) return 0;
        int a = in.available();
        return left < 0 ? a : (int) Math.min(a, left);
    }

    public void close() throws IOException {
        done = true;
        in.close();
    }
}

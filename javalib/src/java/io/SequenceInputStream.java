package java.io;

import java.util.Enumeration;
import java.util.Vector;

/** The streams of a sequence read one after the other, each closed at its end. */
public class SequenceInputStream extends InputStream {
    private final Enumeration streams;
    private InputStream in;

    public SequenceInputStream(Enumeration e) {
        streams = e;
        next();
    }

    public SequenceInputStream(InputStream s1, InputStream s2) {
        Vector v = new Vector(2);
        v.addElement(s1);
        v.addElement(s2);
        streams = v.elements();
        next();
    }

    private void next() {
        if (streams.hasMoreElements()) {
            in = (InputStream) streams.nextElement();
            if (in == null) throw new NullPointerException();
        } else {
            in = null;
        }
    }

    private void advance() throws IOException {
        if (in != null) in.close();
        next();
    }

    public int available() throws IOException { return in == null ? 0 : in.available(); }

    public int read() throws IOException {
        while (in != null) {
            int c = in.read();
            if (c >= 0) return c;
            advance();
        }
        return -1;
    }

    public int read(byte[] b, int off, int len) throws IOException {
        if (in == null) return -1;
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || len > b.length - off) throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        while (in != null) {
            int n = in.read(b, off, len);
            if (n > 0) return n;
            advance();
        }
        return -1;
    }

    public void close() throws IOException {
        while (in != null) advance();
    }
}

package java.io;

/**
 * @deprecated counts lines of bytes ('\n', '\r' and "\r\n" each end one, read as '\n'); use
 * LineNumberReader.
 */
public class LineNumberInputStream extends FilterInputStream {
    private int pushBack = -1;
    private int lineNumber;
    private int markLineNumber;
    private int markPushBack = -1;

    public LineNumberInputStream(InputStream in) { super(in); }

    public int read() throws IOException {
        int c = pushBack;
        if (c != -1) pushBack = -1;
        else c = in.read();
        if (c == '\r') {
            pushBack = in.read();
            if (pushBack == '\n') pushBack = -1;
            lineNumber++;
            return '\n';
        }
        if (c == '\n') {
            lineNumber++;
            return '\n';
        }
        return c;
    }

    public int read(byte[] b, int off, int len) throws IOException {
        if (b == null) throw new NullPointerException();
        if (off < 0 || off > b.length || len < 0 || off + len > b.length || off + len < 0)
            throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        int c = read();
        if (c == -1) return -1;
        b[off] = (byte) c;
        int i = 1;
        try {
            for (; i < len; i++) {
                c = read();
                if (c == -1) break;
                b[off + i] = (byte) c;
            }
        } catch (IOException e) {
            // what was read so far counts
        }
        return i;
    }

    public long skip(long n) throws IOException {
        if (n <= 0) return 0;
        long left = n;
        while (left > 0 && read() != -1) left--;
        return n - left;
    }

    public void setLineNumber(int lineNumber) { this.lineNumber = lineNumber; }
    public int getLineNumber() { return lineNumber; }

    public int available() throws IOException {
        return pushBack == -1 ? in.available() / 2 : in.available() / 2 + 1;
    }

    public void mark(int readlimit) {
        markLineNumber = lineNumber;
        markPushBack = pushBack;
        in.mark(readlimit);
    }

    public void reset() throws IOException {
        lineNumber = markLineNumber;
        pushBack = markPushBack;
        in.reset();
    }
}

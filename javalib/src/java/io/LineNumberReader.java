package java.io;

/**
 * A buffered reader that counts lines: '\n', '\r' and "\r\n" each end one, and read() answers
 * every line end as a single '\n'.
 */
public class LineNumberReader extends BufferedReader {
    private int lineNumber, markedLineNumber;
    private boolean skipLF, markedSkipLF;

    public LineNumberReader(Reader in) { super(in); }
    public LineNumberReader(Reader in, int sz) { super(in, sz); }

    public void setLineNumber(int lineNumber) { this.lineNumber = lineNumber; }
    public int getLineNumber() { return lineNumber; }

    public int read() throws IOException {
        synchronized (lock) {
            int c = super.read();
            if (skipLF) {
                if (c == '\n') c = super.read();
                skipLF = false;
            }
            if (c == '\r') {
                skipLF = true;
                lineNumber++;
                return '\n';
            }
            if (c == '\n') {
                lineNumber++;
                return '\n';
            }
            return c;
        }
    }

    public int read(char[] cbuf, int off, int len) throws IOException {
        synchronized (lock) {
            int n = super.read(cbuf, off, len);
            for (int i = off; i < off + n; i++) {
                char c = cbuf[i];
                if (skipLF) {
                    skipLF = false;
                    if (c == '\n') continue;
                }
                if (c == '\r') {
                    skipLF = true;
                    lineNumber++;
                } else if (c == '\n') {
                    lineNumber++;
                }
            }
            return n;
        }
    }

    public String readLine() throws IOException {
        synchronized (lock) {
            String line = readLine(skipLF);
            skipLF = false;
            if (line != null) lineNumber++;
            return line;
        }
    }

    public long skip(long n) throws IOException {
        if (n < 0) throw new IllegalArgumentException("skip() value is negative");
        synchronized (lock) {
            char[] b = new char[(int) Math.min(n, 8192)];
            long left = n;
            while (left > 0) {
                int got = read(b, 0, (int) Math.min(left, b.length));
                if (got < 0) break;
                left -= got;
            }
            return n - left;
        }
    }

    public void mark(int readAheadLimit) throws IOException {
        synchronized (lock) {
            super.mark(readAheadLimit);
            markedLineNumber = lineNumber;
            markedSkipLF = skipLF;
        }
    }

    public void reset() throws IOException {
        synchronized (lock) {
            super.reset();
            lineNumber = markedLineNumber;
            skipLF = markedSkipLF;
        }
    }
}

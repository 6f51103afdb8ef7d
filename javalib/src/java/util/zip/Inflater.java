package java.util.zip;

/** Decompresses with zlib; the natives read and write these fields by position. */
public class Inflater {
    private int strm;            // 0: the stream record, 0 before init and after end
    private byte[] buf;          // 1
    private int off;             // 2
    private int len;             // 3
    private boolean finished;    // 4
    private boolean needDict;    // 5

    public Inflater(boolean nowrap) { init(nowrap); }
    public Inflater() { this(false); }

    public synchronized void setInput(byte[] b, int off, int len) {
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new ArrayIndexOutOfBoundsException();
        this.buf = b;
        this.off = off;
        this.len = len;
    }
    public void setInput(byte[] b) { setInput(b, 0, b.length); }

    public synchronized void setDictionary(byte[] b, int off, int len) {
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new ArrayIndexOutOfBoundsException();
        setDictionaryBytes(b, off, len);
    }
    public void setDictionary(byte[] b) { setDictionary(b, 0, b.length); }

    public synchronized int getRemaining() { return len; }
    public synchronized boolean needsInput() { return len <= 0; }
    public synchronized boolean needsDictionary() { return needDict; }
    public synchronized boolean finished() { return finished; }

    public synchronized int inflate(byte[] b, int off, int len) throws DataFormatException {
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new ArrayIndexOutOfBoundsException();
        return inflateBytes(b, off, len);
    }
    public int inflate(byte[] b) throws DataFormatException { return inflate(b, 0, b.length); }

    public synchronized native int getAdler();
    public synchronized native int getTotalIn();
    public synchronized native int getTotalOut();
    public synchronized native void reset();
    public synchronized native void end();
    protected native void finalize();

    private native void init(boolean nowrap);
    private native int inflateBytes(byte[] b, int off, int len) throws DataFormatException;
    private native void setDictionaryBytes(byte[] b, int off, int len);
}

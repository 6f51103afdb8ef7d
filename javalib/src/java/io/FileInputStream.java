package java.io;

import com.veltra.io.ConsoleStream;
import com.veltra.io.FileInput;
import com.veltra.io.Volume;

public class FileInputStream extends InputStream {
    private final FileInput in;
    private final Volume volume;
    private final boolean console; // on FileDescriptor.in: the console's input
    private FileDescriptor fd;
    private boolean ownFd; // made by getFD: closed with the stream
    private boolean closed;

    public FileInputStream(String name) throws FileNotFoundException {
        this(new File(name));
    }

    public FileInputStream(File file) throws FileNotFoundException {
        console = false;
        volume = file.volume();
        if (volume == null) throw new FileNotFoundException(file.getPath() + " (No such file or directory)");
        in = volume.newInput();
        try {
            in.open(volume, file.volumePath());
        } catch (FileNotFoundException e) {
            throw e;
        } catch (IOException e) {
            throw new FileNotFoundException(e.getMessage());
        }
    }

    public FileInputStream(FileDescriptor fdObj) {
        if (fdObj == null) throw new NullPointerException();
        fd = fdObj;
        console = fdObj.standard == 1;
        if (fdObj.standard != 0) { // output and error are not for reading: every read fails
            in = null;
            volume = null;
            return;
        }
        FileInput opened = null;
        Volume v = null;
        try {
            com.veltra.io.Descriptor d = fdObj.open();
            v = d.getVolume();
            opened = v.newInput();
            opened.openFd(d.handle());
        } catch (IOException e) {
            opened = null; // an invalid descriptor: every operation fails
        }
        in = opened;
        volume = v;
    }

    public int read() throws IOException {
        if (console) return consoleRead();
        return in().read();
    }

    public int read(byte[] b) throws IOException { return read(b, 0, b.length); }

    /** On the console, waits for the first byte and then reads up to the end of its line. */
    public int read(byte[] b, int off, int len) throws IOException {
        if (!console) return in().read(b, off, len);
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        int n = 0;
        while (n < len) {
            int c = consoleRead();
            if (c < 0) break;
            b[off + n++] = (byte) c;
            if (c == '\n') break;
        }
        return n == 0 ? -1 : n;
    }

    public long skip(long n) throws IOException {
        if (!console) return in().skip(n);
        long done = 0;
        while (done < n && consoleRead() >= 0)
            done++;
        return done;
    }

    public int available() throws IOException {
        if (console) {
            checkOpen();
            return 0;
        }
        return in().available();
    }

    public void close() throws IOException {
        synchronized (this) {
            if (closed) return;
            closed = true;
        }
        if (in == null) return;
        try {
            in.close();
        } finally {
            in.release();
            if (ownFd) fd.impl.release();
        }
    }

    public final FileDescriptor getFD() throws IOException {
        if (fd == null) {
            fd = FileDescriptor.share(volume, in().handle());
            ownFd = true;
        }
        return fd;
    }

    protected void finalize() throws IOException {
        if (!closed && in != null) {
            closed = true;
            in.release();
        }
    }

    private int consoleRead() throws IOException {
        checkOpen();
        return ConsoleStream.stdioRead();
    }

    private void checkOpen() throws IOException {
        if (closed) throw new IOException("file not open");
    }

    private FileInput in() throws IOException {
        if (in == null) throw new IOException("file not open");
        return in;
    }
}

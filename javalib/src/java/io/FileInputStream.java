package java.io;

import com.veltra.io.FileInput;
import com.veltra.io.Volume;

public class FileInputStream extends InputStream {
    private final FileInput in;
    private final Volume volume;
    private FileDescriptor fd;
    private boolean ownFd; // made by getFD: closed with the stream
    private boolean closed;

    public FileInputStream(String name) throws FileNotFoundException {
        this(new File(name));
    }

    public FileInputStream(File file) throws FileNotFoundException {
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
        fd = fdObj;
    }

    public int read() throws IOException { return in().read(); }

    public int read(byte[] b) throws IOException { return in().read(b, 0, b.length); }

    public int read(byte[] b, int off, int len) throws IOException { return in().read(b, off, len); }

    public long skip(long n) throws IOException { return in().skip(n); }

    public int available() throws IOException { return in().available(); }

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

    private FileInput in() throws IOException {
        if (in == null) throw new IOException("file not open");
        return in;
    }
}

package java.io;

import com.veltra.io.FileOutput;
import com.veltra.io.Volume;

public class FileOutputStream extends OutputStream {
    private final FileOutput out;
    private final Volume volume;
    private FileDescriptor fd;
    private boolean ownFd; // made by getFD: closed with the stream
    private boolean closed;

    public FileOutputStream(String name) throws FileNotFoundException {
        this(new File(name), false);
    }

    public FileOutputStream(String name, boolean append) throws FileNotFoundException {
        this(new File(name), append);
    }

    public FileOutputStream(File file) throws FileNotFoundException {
        this(file, false);
    }

    public FileOutputStream(File file, boolean append) throws FileNotFoundException {
        volume = file.volume();
        if (volume == null) throw new FileNotFoundException(file.getPath() + " (No such file or directory)");
        out = volume.newOutput();
        try {
            out.open(volume, file.volumePath(), append);
        } catch (FileNotFoundException e) {
            throw e;
        } catch (IOException e) {
            throw new FileNotFoundException(e.getMessage());
        }
    }

    public FileOutputStream(FileDescriptor fdObj) {
        if (fdObj == null) throw new NullPointerException();
        FileOutput opened = null;
        Volume v = null;
        try {
            com.veltra.io.Descriptor d = fdObj.open();
            v = d.getVolume();
            opened = v.newOutput();
            opened.openFd(d.handle());
        } catch (IOException e) {
            opened = null; // an invalid descriptor: every operation fails
        }
        out = opened;
        volume = v;
        fd = fdObj;
    }

    public void write(int b) throws IOException { out().write(b); }

    public void write(byte[] b) throws IOException { out().write(b, 0, b.length); }

    public void write(byte[] b, int off, int len) throws IOException { out().write(b, off, len); }

    public void close() throws IOException {
        synchronized (this) {
            if (closed) return;
            closed = true;
        }
        if (out == null) return;
        try {
            out.close();
        } finally {
            out.release();
            if (ownFd) fd.impl.release();
        }
    }

    public final FileDescriptor getFD() throws IOException {
        if (fd == null) {
            fd = FileDescriptor.share(volume, out().handle());
            ownFd = true;
        }
        return fd;
    }

    protected void finalize() throws IOException {
        if (!closed && out != null) {
            closed = true;
            out.release();
        }
    }

    private FileOutput out() throws IOException {
        if (out == null) throw new IOException("file not open");
        return out;
    }
}

package java.io;

import com.veltra.io.ConsoleStream;
import com.veltra.io.FileOutput;
import com.veltra.io.Volume;

public class FileOutputStream extends OutputStream {
    private final FileOutput out;
    private final Volume volume;
    private final ConsoleStream console; // on FileDescriptor.out or err: the console's stream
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
        console = null;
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
        fd = fdObj;
        if (fdObj.standard != 0) {
            out = null;
            volume = null;
            console = fdObj.standard == 1 ? null
                : new ConsoleStream(fdObj.standard == 2 ? ConsoleStream.STDIO : ConsoleStream.ERR);
            return;
        }
        console = null;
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
    }

    public void write(int b) throws IOException {
        if (console != null)
            console().write(b);
        else
            out().write(b);
    }

    public void write(byte[] b) throws IOException { write(b, 0, b.length); }

    public void write(byte[] b, int off, int len) throws IOException {
        if (console == null) {
            out().write(b, off, len);
            return;
        }
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        console().write(b, off, len);
    }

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

    // The console's stream, while this stream is open (closing it leaves the console as it is).
    private ConsoleStream console() throws IOException {
        if (closed) throw new IOException("file not open");
        return console;
    }

    private FileOutput out() throws IOException {
        if (out == null) throw new IOException("file not open");
        return out;
    }
}

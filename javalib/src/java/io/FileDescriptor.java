package java.io;

import com.veltra.io.Descriptor;

/** An open file shared between streams; invalid once the file is closed. */
public final class FileDescriptor {
    /** The standard streams are the console's (System.in, out and err): no open file. */
    public static final FileDescriptor in = new FileDescriptor();
    public static final FileDescriptor out = new FileDescriptor();
    public static final FileDescriptor err = new FileDescriptor();

    final Descriptor impl;

    public FileDescriptor() { impl = null; }

    FileDescriptor(Descriptor impl) { this.impl = impl; }

    public boolean valid() { return impl != null && impl.valid(); }

    public void sync() throws SyncFailedException {
        if (impl == null) throw new SyncFailedException("file closed");
        impl.sync();
    }

    // A descriptor sharing the open file of handle on volume.
    static FileDescriptor share(com.veltra.io.Volume volume, int handle) throws IOException {
        if (handle == 0) throw new IOException("file not open");
        Descriptor d = volume.newDescriptor();
        d.share(handle, volume);
        return new FileDescriptor(d);
    }

    // The descriptor's file, or an IOException for one without.
    Descriptor open() throws IOException {
        if (impl == null || !impl.valid()) throw new IOException("file not open");
        return impl;
    }
}

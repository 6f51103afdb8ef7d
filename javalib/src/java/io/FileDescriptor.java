package java.io;

import com.veltra.io.Descriptor;

/** An open file shared between streams; invalid once the file is closed. */
public final class FileDescriptor {
    /** The standard streams: the console's input, output and error (System.in, out and err). */
    public static final FileDescriptor in = new FileDescriptor(1);
    public static final FileDescriptor out = new FileDescriptor(2);
    public static final FileDescriptor err = new FileDescriptor(3);

    final Descriptor impl;
    /** 1, 2 or 3 for the console's input, output and error; 0 for a file. */
    final int standard;

    public FileDescriptor() {
        impl = null;
        standard = 0;
    }

    FileDescriptor(Descriptor impl) {
        this.impl = impl;
        standard = 0;
    }

    private FileDescriptor(int standard) {
        impl = null;
        this.standard = standard;
    }

    public boolean valid() { return standard != 0 || (impl != null && impl.valid()); }

    /** The console writes through at once: nothing is left to sync on a standard descriptor. */
    public void sync() throws SyncFailedException {
        if (standard != 0) return;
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

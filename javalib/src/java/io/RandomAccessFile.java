package java.io;

import com.veltra.io.FileRandom;
import com.veltra.io.Volume;

public class RandomAccessFile implements DataOutput, DataInput {
    private final FileRandom file;
    private final Volume volume;
    private FileDescriptor fd;
    private boolean ownFd; // made by getFD: closed with the stream
    private boolean closed;
    private final byte[] one = new byte[8];

    public RandomAccessFile(String name, String mode) throws FileNotFoundException {
        this(new File(name), mode);
    }

    public RandomAccessFile(File f, String mode) throws FileNotFoundException {
        boolean writable;
        if (mode.equals("r")) writable = false;
        else if (mode.equals("rw") || mode.equals("rws") || mode.equals("rwd")) writable = true;
        else throw new IllegalArgumentException("Illegal mode \"" + mode + "\" must be one of \"r\", \"rw\", \"rws\", or \"rwd\"");
        volume = f.volume();
        if (volume == null) throw new FileNotFoundException(f.getPath() + " (No such file or directory)");
        file = volume.newRandom();
        try {
            file.open(volume, f.volumePath(), writable);
        } catch (FileNotFoundException e) {
            throw e;
        } catch (IOException e) {
            throw new FileNotFoundException(e.getMessage());
        }
    }

    public final FileDescriptor getFD() throws IOException {
        if (fd == null) {
            fd = FileDescriptor.share(volume, file.handle());
            ownFd = true;
        }
        return fd;
    }

    public int read() throws IOException {
        return file.read(one, 0, 1) == 1 ? one[0] & 0xff : -1;
    }

    public int read(byte[] b, int off, int len) throws IOException { return file.read(b, off, len); }
    public int read(byte[] b) throws IOException { return file.read(b, 0, b.length); }
    public final void readFully(byte[] b) throws IOException { file.readFully(b, 0, b.length); }
    public final void readFully(byte[] b, int off, int len) throws IOException { file.readFully(b, off, len); }

    public int skipBytes(int n) throws IOException {
        if (n <= 0) return 0;
        long at = getFilePointer(), len = length();
        long to = Math.min(at + n, len);
        if (to <= at) return 0;
        seek(to);
        return (int) (to - at);
    }

    public void write(int b) throws IOException {
        one[0] = (byte) b;
        file.write(one, 0, 1);
    }

    public void write(byte[] b) throws IOException { file.write(b, 0, b.length); }
    public void write(byte[] b, int off, int len) throws IOException { file.write(b, off, len); }
    public long getFilePointer() throws IOException { return file.getFilePointer(); }
    public void seek(long pos) throws IOException { file.seek(pos); }
    public long length() throws IOException { return file.length(); }
    public void setLength(long newLength) throws IOException { file.setLength(newLength); }

    public void close() throws IOException {
        synchronized (this) {
            if (closed) return;
            closed = true;
        }
        try {
            file.close();
        } finally {
            file.release();
            if (ownFd) fd.impl.release();
        }
    }

    protected void finalize() throws IOException {
        if (!closed) {
            closed = true;
            file.release();
        }
    }

    private byte[] readN(int n) throws IOException {
        file.readFully(one, 0, n);
        return one;
    }

    public final boolean readBoolean() throws IOException { return readUnsignedByte() != 0; }
    public final byte readByte() throws IOException { return (byte) readUnsignedByte(); }

    public final int readUnsignedByte() throws IOException {
        int c = read();
        if (c < 0) throw new EOFException();
        return c;
    }

    public final short readShort() throws IOException { return (short) readUnsignedShort(); }

    public final int readUnsignedShort() throws IOException {
        byte[] b = readN(2);
        return ((b[0] & 0xff) << 8) | (b[1] & 0xff);
    }

    public final char readChar() throws IOException { return (char) readUnsignedShort(); }

    public final int readInt() throws IOException {
        byte[] b = readN(4);
        return ((b[0] & 0xff) << 24) | ((b[1] & 0xff) << 16) | ((b[2] & 0xff) << 8) | (b[3] & 0xff);
    }

    public final long readLong() throws IOException {
        long hi = readInt() & 0xffffffffL;
        return (hi << 32) | (readInt() & 0xffffffffL);
    }

    public final float readFloat() throws IOException { return Float.intBitsToFloat(readInt()); }
    public final double readDouble() throws IOException { return Double.longBitsToDouble(readLong()); }

    public final String readLine() throws IOException {
        StringBuffer b = new StringBuffer();
        int c = -1;
        boolean eol = false;
        while (!eol) {
            switch (c = read()) {
            case -1:
            case '\n':
                eol = true;
                break;
            case '\r':
                eol = true;
                long at = getFilePointer();
                if (read() != '\n') seek(at);
                break;
            default:
                b.append((char) c);
            }
        }
        if (c == -1 && b.length() == 0) return null;
        return b.toString();
    }

    public final String readUTF() throws IOException { return DataInputStream.readUTF(this); }

    public final void writeBoolean(boolean v) throws IOException { write(v ? 1 : 0); }
    public final void writeByte(int v) throws IOException { write(v); }

    public final void writeShort(int v) throws IOException {
        byte[] b = {(byte) (v >>> 8), (byte) v};
        write(b, 0, 2);
    }

    public final void writeChar(int v) throws IOException { writeShort(v); }

    public final void writeInt(int v) throws IOException {
        byte[] b = {(byte) (v >>> 24), (byte) (v >>> 16), (byte) (v >>> 8), (byte) v};
        write(b, 0, 4);
    }

    public final void writeLong(long v) throws IOException {
        writeInt((int) (v >>> 32));
        writeInt((int) v);
    }

    public final void writeFloat(float v) throws IOException { writeInt(Float.floatToIntBits(v)); }
    public final void writeDouble(double v) throws IOException { writeLong(Double.doubleToLongBits(v)); }

    public final void writeBytes(String s) throws IOException {
        byte[] b = new byte[s.length()];
        for (int i = 0; i < b.length; i++) b[i] = (byte) s.charAt(i);
        write(b, 0, b.length);
    }

    public final void writeChars(String s) throws IOException {
        byte[] b = new byte[s.length() * 2];
        for (int i = 0; i < s.length(); i++) {
            b[2 * i] = (byte) (s.charAt(i) >>> 8);
            b[2 * i + 1] = (byte) s.charAt(i);
        }
        write(b, 0, b.length);
    }

    public final void writeUTF(String str) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        new DataOutputStream(bytes).writeUTF(str);
        write(bytes.toByteArray());
    }
}

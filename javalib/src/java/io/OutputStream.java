package java.io;

public abstract class OutputStream {
    public OutputStream() {}
    public abstract void write(int b) throws IOException;
    public void write(byte[] data) throws IOException { write(data, 0, data.length); }
    public void write(byte[] data, int offset, int length) throws IOException {
        if (data == null) throw new NullPointerException();
        if (offset < 0 || length < 0 || offset > data.length - length)
            throw new IndexOutOfBoundsException();
        for (int i = 0; i < length; i++) write(data[offset + i]);
    }
    public void flush() throws IOException {}
    public void close() throws IOException {}
}

package java.io;

public abstract class OutputStream {
    public abstract void write(int b) throws IOException;
}

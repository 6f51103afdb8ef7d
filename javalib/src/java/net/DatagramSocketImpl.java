package java.net;

import java.io.FileDescriptor;
import java.io.IOException;

/** The implementation behind a DatagramSocket (the natives read its fields by place). */
public abstract class DatagramSocketImpl implements SocketOptions {
    protected int localPort;
    protected FileDescriptor fd;

    public DatagramSocketImpl() {}

    protected abstract void create() throws SocketException;
    protected abstract void bind(int lport, InetAddress laddr) throws SocketException;
    protected abstract void send(DatagramPacket p) throws IOException;
    protected abstract int peek(InetAddress i) throws IOException;
    protected abstract int peekData(DatagramPacket p) throws IOException;
    protected abstract void receive(DatagramPacket p) throws IOException;
    protected abstract void setTimeToLive(int ttl) throws IOException;
    protected abstract int getTimeToLive() throws IOException;
    protected abstract void join(InetAddress inetaddr) throws IOException;
    protected abstract void leave(InetAddress inetaddr) throws IOException;
    protected abstract void close();

    protected void connect(InetAddress address, int port) throws SocketException {}
    protected void disconnect() {}
    protected int getLocalPort() { return localPort; }
    protected FileDescriptor getFileDescriptor() { return fd; }
}

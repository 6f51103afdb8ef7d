package com.veltra.net;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.SocketAddress;
import java.net.SocketException;
import java.net.SocketImpl;
import java.net.SocketOptions;

/**
 * A connected UDP socket used as a stream (the datagram kind of the old Socket constructors):
 * each write is one datagram, each read takes one. The natives read its fields by place: after
 * SocketImpl's six come the stack's socket, the input stream, the output-shut-down flag, the
 * read time-out, the output stream, two spare words and the largest datagram sent.
 */
public class UDPStreamImpl extends SocketImpl {
    private int nativeSocket;
    private UDPInputStream in;
    private int outputShut;
    private int timeout;
    private UDPOutputStream out;
    private int spare1, spare2;
    private int sendSize = 1472;

    public UDPStreamImpl() {}

    protected native void create(boolean stream) throws IOException;
    protected native void bind(InetAddress address, int port) throws IOException;
    private native void connectNative(InetAddress address, int port) throws IOException;
    protected native int available() throws IOException;
    protected native void close() throws IOException;
    private native InetAddress localAddress() throws SocketException;

    protected void connect(String host, int port) throws IOException {
        connectNative(InetAddress.getByName(host), port);
    }

    protected void connect(InetAddress address, int port) throws IOException {
        connectNative(address, port);
    }

    protected void connect(SocketAddress address, int timeout) throws IOException {
        InetSocketAddress a = (InetSocketAddress) address;
        connectNative(a.getAddress(), a.getPort());
    }

    protected void listen(int backlog) throws IOException {
        throw new SocketException("a datagram stream does not listen");
    }

    protected void accept(SocketImpl s) throws IOException {
        throw new SocketException("a datagram stream does not accept");
    }

    protected synchronized InputStream getInputStream() throws IOException {
        if (in == null) in = new UDPInputStream(this);
        return in;
    }

    protected synchronized OutputStream getOutputStream() throws IOException {
        if (out == null) out = new UDPOutputStream(this);
        return out;
    }

    protected void shutdownOutput() throws IOException { outputShut = 1; }
    protected void shutdownInput() throws IOException {}

    protected void sendUrgentData(int data) throws IOException {
        throw new SocketException("Urgent data not supported");
    }

    public void setOption(int id, Object value) throws SocketException {
        if (id == SocketOptions.SO_TIMEOUT) timeout = ((Integer) value).intValue();
        if (id == SocketOptions.SO_SNDBUF) sendSize = ((Integer) value).intValue();
    }

    public Object getOption(int id) throws SocketException {
        if (id == SocketOptions.SO_TIMEOUT) return new Integer(timeout);
        if (id == SocketOptions.SO_SNDBUF) return new Integer(sendSize);
        if (id == SocketOptions.SO_BINDADDR) return localAddress();
        return null;
    }
}

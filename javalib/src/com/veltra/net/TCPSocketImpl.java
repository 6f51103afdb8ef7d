package com.veltra.net;

import java.io.IOException;
import java.io.InputStream;
import java.io.InterruptedIOException;
import java.io.OutputStream;
import java.net.ConnectException;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.SocketAddress;
import java.net.SocketException;
import java.net.SocketImpl;
import java.net.SocketOptions;
import java.net.SocketTimeoutException;

/**
 * A socket implementation over the stack's TCP. The natives read and write its fields by place:
 * after SocketImpl's six come the stack's socket, the two streams, a spare word and the
 * time-out of reads and accepts in milliseconds.
 */
public class TCPSocketImpl extends SocketImpl {
    private int nativeSocket;
    private TCPInputStream in;
    private TCPOutputStream out;
    private int spare;
    private int timeout;

    public TCPSocketImpl() {}

    protected native void create(boolean stream) throws IOException;
    protected native void bind(InetAddress address, int port) throws IOException;
    protected native void listen(int backlog) throws IOException;
    private native void acceptNative(SocketImpl s) throws IOException;
    private native void connectNative(InetAddress address, int port) throws IOException;
    protected native int available() throws IOException;
    protected native void close() throws IOException;
    private native void shutdown(int how);
    private native void setNoDelay(boolean on) throws SocketException;
    private native boolean getNoDelay() throws SocketException;
    private native InetAddress localAddress() throws SocketException;

    protected void accept(SocketImpl s) throws IOException {
        try {
            acceptNative(s);
        } catch (InterruptedIOException e) {
            if (timeout > 0) throw new SocketTimeoutException("Accept timed out");
            throw e;
        }
    }

    protected void connect(String host, int port) throws IOException {
        connect(InetAddress.getByName(host), port);
    }

    protected void connect(InetAddress address, int port) throws IOException {
        try {
            connectNative(address, port);
        } catch (SocketException e) {
            throw e;
        } catch (InterruptedIOException e) {
            throw e;
        } catch (IOException e) {
            throw new ConnectException(e.getMessage());
        }
    }

    protected void connect(SocketAddress address, int timeout) throws IOException {
        InetSocketAddress a = (InetSocketAddress) address;
        connect(a.getAddress(), a.getPort());
    }

    protected synchronized InputStream getInputStream() throws IOException {
        if (in == null) in = new TCPInputStream(this);
        return in;
    }

    protected synchronized OutputStream getOutputStream() throws IOException {
        if (out == null) out = new TCPOutputStream(this);
        return out;
    }

    protected void shutdownInput() throws IOException { shutdown(1); }
    protected void shutdownOutput() throws IOException { shutdown(2); }

    protected void sendUrgentData(int data) throws IOException {
        throw new SocketException("Urgent data not supported");
    }

    public void setOption(int id, Object value) throws SocketException {
        switch (id) {
        case SocketOptions.SO_TIMEOUT:
            timeout = ((Integer) value).intValue();
            return;
        case SocketOptions.TCP_NODELAY:
            setNoDelay(((Boolean) value).booleanValue());
            return;
        default:
            return; // the stack has no buffer sizes, lingering or keep-alive to set
        }
    }

    public Object getOption(int id) throws SocketException {
        switch (id) {
        case SocketOptions.SO_TIMEOUT:
            return new Integer(timeout);
        case SocketOptions.TCP_NODELAY:
            return Boolean.valueOf(getNoDelay());
        case SocketOptions.SO_BINDADDR:
            return localAddress();
        default:
            return null;
        }
    }
}

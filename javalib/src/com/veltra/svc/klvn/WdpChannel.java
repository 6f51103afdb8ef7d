package com.veltra.svc.klvn;

import java.io.IOException;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.util.Vector;

/**
 * One datagram channel of the browser suite: a socket on the channel's local
 * port and a thread that keeps each datagram arriving there until the suite
 * fetches it, telling the suite that it waits
 * ({@link ConnectionManager#datagramArrived}).
 */
final class WdpChannel implements Runnable {
    /** Datagrams kept for the suite at most; those arriving beyond are dropped. */
    static final int MOST_WAITING = 16;
    private static final int LONGEST = 65507;

    final DatagramSocket socket;
    private final int fBearer;
    private final int fPort;
    private final Vector fWaiting = new Vector();

    WdpChannel(int bearer, int port) throws IOException {
        socket = new DatagramSocket(port);
        fBearer = bearer;
        fPort = port;
        // The suite's loop thread may be a native one, without a Java thread of its own.
        Thread caller = Thread.currentThread();
        Thread t = new Thread(caller != null ? caller.getThreadGroup() : null, this,
                              "wdp " + bearer + " " + port);
        t.setDaemon(true);
        t.start();
    }

    public void run() {
        byte[] buffer = new byte[LONGEST];
        for (;;) {
            DatagramPacket p = new DatagramPacket(buffer, buffer.length);
            try {
                socket.receive(p);
            } catch (IOException e) {
                return;
            }
            byte[] data = new byte[p.getLength()];
            System.arraycopy(buffer, 0, data, 0, data.length);
            synchronized (this) {
                if (fWaiting.size() >= MOST_WAITING) continue;
                fWaiting.addElement(new DatagramPacket(data, data.length, p.getAddress(), p.getPort()));
                notifyAll();
            }
            ConnectionManager.datagramArrived((short) fBearer, (short) fPort, (char) 0);
        }
    }

    /** The oldest datagram waiting, after up to ms for one to come; null when none did. */
    synchronized DatagramPacket take(long ms) {
        long end = System.currentTimeMillis() + ms;
        while (fWaiting.isEmpty()) {
            long left = end - System.currentTimeMillis();
            if (left <= 0) return null;
            try {
                wait(left);
            } catch (InterruptedException e) {
                return null;
            }
        }
        DatagramPacket p = (DatagramPacket) fWaiting.elementAt(0);
        fWaiting.removeElementAt(0);
        return p;
    }
}

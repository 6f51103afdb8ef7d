package com.veltra.svc.klvn;

import com.veltra.net.NetworkInterface;
import com.veltra.net.Resolver;
import java.io.IOException;
import java.io.InputStream;
import java.io.PushbackInputStream;
import java.net.DatagramPacket;
import java.net.InetAddress;
import java.net.Socket;
import java.util.Hashtable;

/**
 * The handset's side of the browser suite's networking: the bearers, TCP
 * sockets, name resolution and the datagram channel, on the Java network
 * classes. The suite reaches this object through
 * {@link WAPSvcProc#getConnectionManagerInstance}; its memory comes as lent
 * buffer handles ({@link NativeBuffer}). When it has dealt with a bearer going
 * down, it says so through {@link #goingDownEventProcessed}.
 *
 * <p>The suite's arguments: a socket opens on (bearer, the address's high and
 * low 16 bits, port, transaction); a datagram goes out of and comes in at the
 * channel (bearer, local port, unused), the local port 0 taking any.
 */
public class ConnectionManager {
    private final Hashtable fSockets = new Hashtable();
    private final Hashtable fWatches = new Hashtable(); // handle: Watch
    private final Hashtable fChannels = new Hashtable();
    private short fNextSocket = 1;
    private final Hashtable fQueries = new Hashtable(); // pending query ids
    private int fNextQuery = 1;

    private final Hashtable fTransactions = new Hashtable(); // bearer << 16 | nap: count
    private int fGoingDownEvents;
    private int fLastBearer = -1;
    private int fLastNap = -1;
    private boolean fStateOverridden;
    private int fOverriddenState;

    ConnectionManager() {
    }

    /** The number of bearers of the device (3). */
    public static native int getBearerCount();

    /** The bearer's name, or null for an index outside the table. */
    public static native String getBearerName(int index);

    /** The suite has processed the bearer's going down. */
    public synchronized void goingDownEventProcessed(int bearer, int nap) {
        fGoingDownEvents++;
        fLastBearer = bearer;
        fLastNap = nap;
        notifyAll();
    }

    /** How many going-down events the suite has processed. */
    public synchronized int goingDownEvents() {
        return fGoingDownEvents;
    }

    /** The bearer and the access point of the last one processed (-1 before any). */
    public synchronized int lastGoingDownBearer() {
        return fLastBearer;
    }

    public synchronized int lastGoingDownNap() {
        return fLastNap;
    }

    /** Interface states as the suite reads them. */
    public static final int STATE_UNAVAILABLE = 2, STATE_ACTIVATING = 3, STATE_ACTIVE = 4,
                            STATE_IDLE = 5;

    private static boolean isSms(int bearer) {
        return bearer == 4 || bearer == 8;
    }

    /**
     * The address of the stack's interface that carries the bearer's traffic
     * (most significant byte first): the first one with an address that is
     * not a loopback one; 0 when none has.
     */
    public int getIPAddress(int bearer, int nap) {
        int[] records = NetworkInterface.records();
        for (int i = 0; records != null && i < records.length; i++) {
            int a = new NetworkInterface(records[i]).address;
            if (a != 0 && (a >>> 24) != 127) return a;
        }
        return 0;
    }

    /**
     * The bearer's state: SMS is always idle; an IP bearer is unavailable while
     * no interface has an address, active while a transaction of its access
     * point runs, else idle.
     */
    public synchronized int getInterfaceState(int bearer, int nap) {
        if (fStateOverridden) return fOverriddenState;
        if (isSms(bearer)) return STATE_IDLE;
        if (getIPAddress(bearer, nap) == 0) return STATE_UNAVAILABLE;
        Integer n = (Integer) fTransactions.get(new Integer(bearer << 16 | nap));
        return n != null && n.intValue() > 0 ? STATE_ACTIVE : STATE_IDLE;
    }

    /**
     * Test hook: with on, every bearer's state is the given value, whatever it is; without, the
     * state follows the interfaces and transactions again.
     */
    public synchronized void overrideInterfaceState(boolean on, int state) {
        fStateOverridden = on;
        fOverriddenState = state;
    }

    /**
     * A network transaction of the bearer and access point starts. The first one brings an IP
     * bearer that has an address up (active): the suite hears of it by the bearer's state event,
     * on which its requests waiting for the bearer go on.
     */
    public synchronized void startTransaction(int bearer, int nap, int unused) {
        Integer key = new Integer(bearer << 16 | nap);
        Integer n = (Integer) fTransactions.get(key);
        fTransactions.put(key, new Integer(n == null ? 1 : n.intValue() + 1));
        if (n == null) stateChanged(bearer, nap);
    }

    /** One ends; ends beyond the starts are ignored. The last one takes the bearer back to idle. */
    public synchronized void endTransaction(int bearer, int nap, int unused) {
        Integer key = new Integer(bearer << 16 | nap);
        Integer n = (Integer) fTransactions.get(key);
        if (n == null) return;
        if (n.intValue() <= 1) {
            fTransactions.remove(key);
            stateChanged(bearer, nap);
        } else {
            fTransactions.put(key, new Integer(n.intValue() - 1));
        }
    }

    /** Tells the suite that the IP bearer's state moved (while an interface gives it an address). */
    private void stateChanged(int bearer, int nap) {
        if (!fStateOverridden && !isSms(bearer) && getIPAddress(bearer, nap) != 0)
            SuiteEvents.postNetworkEvent44(bearer, nap);
    }

    /**
     * Whether the two cannot be used at once: two access points of the same
     * IP bearer (the radio holds one data context at a time).
     */
    public boolean getNapConflicts(int bearer, int nap, int otherBearer, int otherNap) {
        return bearer == otherBearer && nap != otherNap && !isSms(bearer);
    }

    /** The operating system's name, which begins the suite's User-Agent header. */
    public String getOSName() {
        return System.getProperty("os.name");
    }

    /** A connected socket's handle, or -1. */
    public synchronized short socketTCPOpen(int bearer, int high, int low, int port, int transaction) {
        int a = high << 16 | low;
        byte[] address = {(byte) (a >>> 24), (byte) (a >>> 16), (byte) (a >>> 8), (byte) a};
        try {
            Socket s = new Socket(InetAddress.getByAddress(address), port);
            short handle = fNextSocket;
            fNextSocket = (short) (fNextSocket == Short.MAX_VALUE ? 1 : fNextSocket + 1);
            fSockets.put(new Short(handle), s);
            // The watch needs a Java thread to start from; a caller without one (the kernel's
            // own threads) reads the socket directly instead, waiting for what comes.
            try {
                Watch w = new Watch(s, handle);
                w.start();
                fWatches.put(new Short(handle), w);
            } catch (RuntimeException e) {
                // no watch: reads wait
            }
            SuiteEvents.postNetworkEvent22(handle); // connected: the suite may write
            return handle;
        } catch (IOException e) {
            return -1;
        }
    }

    private synchronized Socket socket(short handle) {
        return (Socket) fSockets.get(new Short(handle));
    }

    public void socketClose(short handle, boolean abort) {
        Socket s;
        Watch w;
        synchronized (this) {
            s = (Socket) fSockets.remove(new Short(handle));
            w = (Watch) fWatches.remove(new Short(handle));
        }
        if (w != null) w.finish();
        if (s == null) return;
        try {
            if (abort) s.setSoLinger(true, 0);
            s.close();
        } catch (IOException e) {
            // gone already
        }
    }

    /** Reads at most length bytes into the lent buffer: the count, -1 at the end or on error. */
    public int socketRead(short handle, int buffer, int length) {
        Watch w;
        Socket s;
        synchronized (this) {
            w = (Watch) fWatches.get(new Short(handle));
            s = (Socket) fSockets.get(new Short(handle));
        }
        if (s == null || length < 0) return -1;
        try {
            byte[] bytes = new byte[length];
            int n = w != null ? w.read(bytes) : s.getInputStream().read(bytes, 0, length);
            if (n <= 0) return n;
            return NativeBuffer.createInstance(buffer, length).copyFromArray(bytes, 0, 0, n) ? n : -1;
        } catch (IOException e) {
            return -1;
        }
    }

    /** Writes length bytes of the lent buffer: the count taken, -1 on error. */
    public int socketWrite(short handle, int buffer, int length) {
        Socket s = socket(handle);
        if (s == null || length < 0) return -1;
        byte[] bytes = new byte[length];
        if (!NativeBuffer.createInstance(buffer, length).copyToArray(bytes, 0, 0, length)) return -1;
        try {
            s.getOutputStream().write(bytes, 0, length);
            s.getOutputStream().flush();
            SuiteEvents.postNetworkEvent22(handle); // taken whole: the suite may write again
            return length;
        } catch (IOException e) {
            return -1;
        }
    }

    /**
     * Resolves the name: 3 at once (a literal address, a local name or one the resolver holds)
     * with the count in count[0] and the addresses (most significant byte first); else 2 with
     * the query's id in id[0], the answer following through {@link #dnsAnswer} from a thread
     * of its own (count 0 when the name cannot be resolved); 0 for bad arguments.
     */
    public int getAddressesByName(final String name, byte kind, int[] id, int[] addresses, byte[] count) {
        if (name == null || id == null || id.length < 1 || count == null || count.length < 1) return 0;
        if (Resolver.system().answersAtOnce(name)) {
            try {
                InetAddress[] all = InetAddress.getAllByName(name);
                int room = addresses == null ? 0 : Math.min(addresses.length, count[0] & 255);
                int n = Math.min(room, all.length);
                for (int i = 0; i < n; i++)
                    addresses[i] = address(all[i]);
                count[0] = (byte) n;
                return 3;
            } catch (IOException e) {
                return 0;
            }
        }
        final Integer query;
        synchronized (this) {
            if (fNextQuery <= 0) fNextQuery = 1;
            query = new Integer(fNextQuery++);
            fQueries.put(query, query);
        }
        // The suite's loop thread may be a native one, without a Java thread of its own.
        Thread caller = Thread.currentThread();
        Thread t = new Thread(caller != null ? caller.getThreadGroup() : null, new Runnable() {
            public void run() {
                int[] found = null;
                try {
                    InetAddress[] all = InetAddress.getAllByName(name);
                    found = new int[all.length];
                    for (int i = 0; i < all.length; i++)
                        found[i] = address(all[i]);
                } catch (IOException e) {
                    // answered with no address
                }
                boolean live;
                synchronized (ConnectionManager.this) {
                    live = fQueries.remove(query) != null;
                }
                if (live) dnsAnswer(query.intValue(), found, found == null ? 0 : found.length);
            }
        }, "dns " + query);
        t.setDaemon(true);
        t.start();
        id[0] = query.intValue();
        return 2;
    }

    private static int address(InetAddress a) {
        byte[] b = a.getAddress();
        return (b[0] & 255) << 24 | (b[1] & 255) << 16 | (b[2] & 255) << 8 | (b[3] & 255);
    }

    /** A pending query no answer follows for; nothing for one already answered. */
    public synchronized void dnsCancelResolve(int id) {
        fQueries.remove(new Integer(id));
    }

    /**
     * Hands the answer of the pending query id to the suite: count addresses of the array (as
     * far as it goes), count 0 completing it as failed.
     */
    public static native void dnsAnswer(int id, int[] addresses, int count);

    /**
     * Engineering probe of the browser suite's own name queries: starts one for the name with
     * room for that many addresses (cancelled at once when asked); each completion is a console
     * line "DnsQuery: NAME success|failed COUNT ADDRESSES". The query's state after the start:
     * 0 done, 1 waiting for this class's answer, 2 delayed; -1 for bad arguments.
     */
    public static native int engineLookup(String name, int room, boolean cancel);

    /**
     * Hands a received SMS message (its bytes and the receiver's value) to the browser suite's
     * SMS layer: 0 when taken, 1 when the layer is not running or there is no message.
     */
    public static native int smsArrived(byte[] message, int value);

    /**
     * Tells the browser suite that a datagram waits on the channel (bearer, port); the suite
     * fetches it through {@link #receivePDU}.
     */
    public static native void datagramArrived(short bearer, short port, char unused);

    private synchronized WdpChannel channel(int bearer, int port) throws IOException {
        Integer key = new Integer(bearer << 16 | port);
        WdpChannel c = (WdpChannel) fChannels.get(key);
        if (c == null) {
            c = new WdpChannel(bearer, port);
            fChannels.put(key, c);
        }
        return c;
    }

    public boolean sendPDU(int bearer, int port, int unused, byte[] destination, int destinationPort,
                           byte[] data) {
        try {
            DatagramPacket p = new DatagramPacket(data, data.length,
                                                  InetAddress.getByAddress(destination), destinationPort);
            channel(bearer, port).socket.send(p);
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    /** How long a fetch waits for a datagram that has not come yet. */
    static final int RECEIVE_WAIT_MS = 2000;

    /**
     * Takes the oldest datagram that arrived at the channel (waiting a while
     * for one) into the lent data buffer, cut to its capacity, and its source
     * (address and port) into the lent source record: its length, or -1 when
     * none came or on error.
     */
    public int receivePDU(int bearer, int port, int unused, int data, int capacity, int source) {
        try {
            DatagramPacket p = channel(bearer, port).take(RECEIVE_WAIT_MS);
            if (p == null || capacity < 0) return -1;
            int n = p.getLength() < capacity ? p.getLength() : capacity;
            NativeBuffer b = NativeBuffer.createInstance(data, capacity);
            if (!b.copyFromArray(p.getData(), 0, 0, n)) return -1;
            if (!b.storeAddress(source, p.getAddress().getAddress(), p.getPort())) return -1;
            return n;
        } catch (IOException e) {
            return -1;
        }
    }

    /**
     * Waits on a socket's input without taking it: the first byte that arrives is pushed back
     * and the suite is told the socket is readable (also at the end of the stream, where its
     * read then answers -1); the next wait starts once the suite has read what was there.
     */
    private static final class Watch extends Thread {
        private final short fHandle;
        private final PushbackInputStream fIn;
        private boolean fWanted = true, fEnded, fFinished;

        Watch(Socket socket, short handle) throws IOException {
            fHandle = handle;
            fIn = new PushbackInputStream(socket.getInputStream(), 1);
        }

        public void run() {
            for (;;) {
                synchronized (this) {
                    while (!fWanted && !fFinished) {
                        try {
                            wait();
                        } catch (InterruptedException e) {
                            return;
                        }
                    }
                    if (fFinished) return;
                }
                int b;
                try {
                    b = fIn.read();
                    if (b >= 0) fIn.unread(b);
                } catch (IOException e) {
                    b = -1;
                }
                synchronized (this) {
                    if (fFinished) return;
                    fEnded = b < 0;
                    fWanted = false;
                }
                SuiteEvents.postNetworkEvent21(fHandle);
                if (b < 0) return;
            }
        }

        /** What has arrived, at most the array's length: 0 while nothing has, -1 at the end. */
        synchronized int read(byte[] bytes) throws IOException {
            if (fWanted || fFinished) return 0;
            int there = fIn.available();
            if (there <= 0) return fEnded ? -1 : 0;
            int n = fIn.read(bytes, 0, there < bytes.length ? there : bytes.length);
            if (fIn.available() > 0) {
                SuiteEvents.postNetworkEvent21(fHandle); // more is there already
            } else if (!fEnded) {
                fWanted = true;
                notify();
            }
            return n;
        }

        synchronized void finish() {
            fFinished = true;
            notify();
        }
    }
}

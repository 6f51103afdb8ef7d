import com.veltra.media.PeerChannel;

/**
 * A Java peer of one media object, as the tests run it: it approves every network endpoint,
 * answers host lookups through java.net's resolver (one test name, six.example, from a table of
 * six addresses), and keeps the one delegated file in memory. Each request
 * it serves adds a line to its log.
 */
public final class MediaPeer {
    public static PeerChannel files, network;
    private static final StringBuffer log = new StringBuffer();
    private static byte[] data = new byte[0];
    private static int length, position;

    public static void open() {
        files = new PeerChannel();
        network = new PeerChannel();
    }

    /** Channels the test looks at before it lets them go. */
    public static PeerChannel[] kept;

    public static void makeChannels(int count) {
        kept = new PeerChannel[count];
        for (int i = 0; i < count; i++)
            kept[i] = new PeerChannel();
    }

    public static String log() {
        return log.toString();
    }

    /** Serves count requests of the file channel; answers how many it served. */
    public static int serveFiles(int count) {
        for (int i = 0; i < count; i++) {
            if (!files.awaitRequest()) return i;
            serveFile(files);
        }
        return count;
    }

    /** Serves count requests of the network channel; answers how many it served. */
    public static int serveNetwork(int count) {
        for (int i = 0; i < count; i++) {
            if (!network.awaitRequest()) return i;
            PeerChannel c = network;
            int op = c.operation();
            c.result = 0;
            if (op == PeerChannel.NET_LOOKUP) {
                int[] addresses = lookup(c.hostName());
                log.append("lookup " + c.hostName() + " " + addresses.length + "\n");
                c.replyArray(addresses);
            } else {
                log.append("net " + op + " " + c.argument(1) + " " + Integer.toHexString(c.argument(2))
                        + " " + c.argument(3) + "\n");
                c.reply(0);
            }
        }
        return count;
    }

    private static int[] lookup(String name) {
        if (name.equals("six.example")) {
            int[] six = new int[6];
            for (int i = 0; i < 6; i++) six[i] = 0x0A000001 + i;
            return six;
        }
        try {
            java.net.InetAddress[] all = java.net.InetAddress.getAllByName(name);
            int[] addresses = new int[all.length];
            for (int i = 0; i < all.length; i++) {
                byte[] b = all[i].getAddress();
                addresses[i] = (b[0] & 255) << 24 | (b[1] & 255) << 16 | (b[2] & 255) << 8 | (b[3] & 255);
            }
            return addresses;
        } catch (java.net.UnknownHostException e) {
            return new int[0];
        }
    }

    private static void serveFile(PeerChannel c) {
        int op = c.operation();
        switch (op) {
        case PeerChannel.FILE_OPEN: {
            String mode = c.mode();
            log.append("open " + c.path() + " " + mode + "\n");
            if (mode.startsWith("w")) length = 0;
            position = 0;
            c.reply(0);
            return;
        }
        case PeerChannel.FILE_WRITE: {
            byte[] bytes = c.written();
            if (position + bytes.length > data.length) {
                byte[] grown = new byte[position + bytes.length];
                System.arraycopy(data, 0, grown, 0, length);
                data = grown;
            }
            System.arraycopy(bytes, 0, data, position, bytes.length);
            position += bytes.length;
            if (position > length) length = position;
            log.append("write " + bytes.length + "\n");
            c.reply(c.argument(3));
            return;
        }
        case PeerChannel.FILE_READ: {
            int n = Math.min(c.wanted(), length - position);
            byte[] bytes = new byte[n];
            System.arraycopy(data, position, bytes, 0, n);
            position += n;
            log.append("read " + n + "\n");
            c.replyArray(bytes);
            return;
        }
        case PeerChannel.FILE_SEEK: {
            int base = c.argument(2) == 0 ? 0 : c.argument(2) == 1 ? position : length;
            position = base + c.argument(1);
            log.append("seek " + position + "\n");
            c.reply(0);
            return;
        }
        case PeerChannel.FILE_TELL:
            log.append("tell\n");
            c.reply(position);
            return;
        case PeerChannel.FILE_EOF:
            log.append("eof\n");
            c.reply(position >= length ? 1 : 0);
            return;
        default:
            log.append("file " + op + "\n");
            c.reply(0);
        }
    }
}

import com.veltra.svc.bluetooth.BCC;
import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.BluetoothResult;
import com.veltra.svc.bluetooth.USChAsyncEP;
import com.veltra.svc.bluetooth.UpStrChannel;
import com.veltra.svc.bluetooth.event.InqEvt;
import com.veltra.svc.bluetooth.event.RemDevEvt;
import com.veltra.svc.bluetooth.event.SDEvt;
import com.veltra.svc.bluetooth.result.ArrayRes;
import com.veltra.svc.bluetooth.result.L2CAPRes;
import com.veltra.svc.bluetooth.result.ObjectRes;
import com.veltra.svc.bluetooth.result.StringRes;
import java.util.Vector;

/**
 * Run from the application table of the booted image while the test's remote host sits behind
 * the chip model: the program finds it by inquiry, reads its name, fails to pair with a wrong
 * PIN and pairs with the right one, finds its serial-port record by a service search, echoes
 * 64 KB over RFCOMM and over L2CAP PSM 0x1001, serves an L2CAP PSM that asks for authorization
 * (the peer connects to it once the program names it), adds a record of its own for the peer to
 * find, and closes. Each result is one line beginning "bt: ".
 */
public class BluetoothOnImage {
    static final byte[] PEER = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
    static final int TOTAL = 65536;
    static final BCC bcc = new BCC();
    static UpStrChannel channel;
    static final Vector events = new Vector();
    static String pin = "1234";

    static void say(String s) {
        System.out.println("bt: " + s);
    }

    public static void main(String[] args) {
        try {
            run();
        } catch (Throwable t) {
            say("failed " + t);
        }
        say("done");
    }

    /** The pump: PIN requests are answered at once, every other event is kept for main. */
    static void pump() {
        for (;;) {
            BluetoothEvent e = channel.next();
            if (e == null) return;
            if (e.code == 3) {
                RemDevEvt r = (RemDevEvt) e;
                say("pin asked by " + r.device.getBluetoothAddress() + " answered "
                    + bcc.replyPin(channel.queue(), pin, PEER, new USChAsyncEP("pin")));
                continue;
            }
            synchronized (events) {
                events.addElement(e);
                events.notifyAll();
            }
        }
    }

    /** The next kept event of the code, within 60 s. */
    static BluetoothEvent expect(int code) throws InterruptedException {
        long end = System.currentTimeMillis() + 60000;
        synchronized (events) {
            for (;;) {
                for (int i = 0; i < events.size(); i++) {
                    BluetoothEvent e = (BluetoothEvent) events.elementAt(i);
                    if (e.code == code) {
                        events.removeElementAt(i);
                        return e;
                    }
                }
                long left = end - System.currentTimeMillis();
                if (left <= 0) throw new IllegalStateException("no event " + Integer.toHexString(code));
                events.wait(left);
            }
        }
    }

    static byte pattern(int i, int salt) {
        return (byte) (i * 131 + (i >> 8) * 7 + salt);
    }

    static void run() throws Exception {
        say("waiting");
        int init = 8;
        for (int i = 0; i < 600 && init != 0; i++) {
            init = BCC.initBluetooth();
            if (init != 0) Thread.sleep(100);
        }
        channel = new UpStrChannel();
        say("init " + init + " queue " + channel.queue());
        Thread t = new Thread() {
            public void run() { pump(); }
        };
        t.setDaemon(true);
        t.start();
        say("ready");
        inquiry();
        // Asked of the device; a loaded host has seen one request fail, so it is asked again.
        StringRes name = bcc.getRemoteName(PEER, 1);
        for (int i = 0; i < 2 && name.status != 0; i++) {
            say("name request failed " + name.status);
            name = bcc.getRemoteName(PEER, 1);
        }
        say("name status " + name.status + " " + name.text);
        pairing();
        int channelNumber = search();
        rfcomm(channelNumber);
        l2cap();
        server();
        rfcommServer();
        ownRecord();
    }

    static void inquiry() throws Exception {
        USChAsyncEP ep = new USChAsyncEP("inquiry");
        say("inquiry " + bcc.startInquiry(channel.queue(), 0x9E8B33, ep).status
            + " again " + bcc.startInquiry(channel.queue(), 0x9E8B33, ep).status);
        // A host loaded long enough for the chip's answer to miss the command's time-out ends
        // the inquiry with 7; it is started again then, as the name request is below.
        for (int tries = 1;;) {
            InqEvt e = (InqEvt) expectAny(InqEvt.FOUND, InqEvt.DONE);
            if (e.code == InqEvt.DONE && e.value == 7 && tries < 3) {
                tries++;
                say("inquiry failed " + e.value + " started again "
                    + bcc.startInquiry(channel.queue(), 0x9E8B33, ep).status);
                continue;
            }
            if (e.code == InqEvt.DONE) {
                say("inquiry done " + e.value);
                return;
            }
            say("found " + e.device.getBluetoothAddress() + " class "
                + Integer.toHexString(e.deviceClass.toInt()) + " same endpoint " + (e.endpoint == ep));
        }
    }

    static BluetoothEvent expectAny(int a, int b) throws InterruptedException {
        long end = System.currentTimeMillis() + 60000;
        synchronized (events) {
            for (;;) {
                for (int i = 0; i < events.size(); i++) {
                    BluetoothEvent e = (BluetoothEvent) events.elementAt(i);
                    if (e.code == a || e.code == b) {
                        events.removeElementAt(i);
                        return e;
                    }
                }
                long left = end - System.currentTimeMillis();
                if (left <= 0) throw new IllegalStateException("no event");
                events.wait(left);
            }
        }
    }

    static void pairing() throws Exception {
        say("pin without request " + bcc.replyPin(channel.queue(), "0000", PEER, new USChAsyncEP("x")));
        int wrong = bcc.pairDevice(PEER);
        RemDevEvt done = (RemDevEvt) expect(5);
        say("wrong pin pair " + Integer.toHexString(wrong) + " event " + done.value);
        pin = "0000";
        int right = bcc.pairDevice(PEER);
        done = (RemDevEvt) expect(5);
        say("right pin pair " + right + " event " + done.value + " device "
            + done.device.getBluetoothAddress());
        ArrayRes stored = bcc.listStoredDevices();
        String[] texts = stored.texts();
        String list = "";
        for (int i = 0; texts != null && i < texts.length; i++)
            list += " " + texts[i];
        say("stored" + list + " flag " + bcc.getLinkFlag(PEER).value);
    }

    /** A data element's header: {type, header bytes, value length}. */
    static int[] element(byte[] b, int at) {
        int h = b[at] & 0xff, type = h >> 3, size = h & 7;
        if (size < 5) return new int[] {type, 1, type == 0 ? 0 : 1 << size};
        int w = 1 << (size - 5), n = 0;
        for (int i = 0; i < w; i++)
            n = n << 8 | (b[at + 1 + i] & 0xff);
        return new int[] {type, 1 + w, n};
    }

    static int uint(byte[] b, int at, int n) {
        int v = 0;
        for (int i = 0; i < n; i++)
            v = v << 8 | (b[at + i] & 0xff);
        return v;
    }

    /** The value element of the attribute in a record's attribute list (a sequence), or -1. */
    static int attribute(byte[] rec, int id) {
        int[] outer = element(rec, 0);
        int at = outer[1], end = outer[1] + outer[2];
        while (at < end) {
            int[] key = element(rec, at);
            int keyValue = uint(rec, at + key[1], key[2]);
            at += key[1] + key[2];
            if (keyValue == id) return at;
            int[] v = element(rec, at);
            at += v[1] + v[2];
        }
        return -1;
    }

    static String text(byte[] rec, int at) {
        int[] e = element(rec, at);
        return new String(rec, at + e[1], e[2]);
    }

    /** The RFCOMM channel of a protocol descriptor list, or -1. */
    static int rfcommChannel(byte[] rec, int at) {
        int[] outer = element(rec, at);
        int p = at + outer[1], end = p + outer[2];
        while (p < end) {
            int[] proto = element(rec, p);
            int q = p + proto[1];
            int[] uuid = element(rec, q);
            if (uuid[2] == 2 && uint(rec, q + uuid[1], 2) == 3) {
                int r = q + uuid[1] + uuid[2];
                int[] param = element(rec, r);
                return uint(rec, r + param[1], param[2]);
            }
            p += proto[1] + proto[2];
        }
        return -1;
    }

    static int search() throws Exception {
        byte[] serialPort = {0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00, (byte) 0x80, 0x00,
                             0x00, (byte) 0x80, 0x5f, (byte) 0x9b, 0x34, (byte) 0xfb};
        byte[] uuids = (byte[]) serialPort.clone();
        USChAsyncEP ep = new USChAsyncEP("search");
        BluetoothResult r = bcc.searchServices(channel.queue(), new int[] {0, 1, 4, 0x100}, uuids, PEER, ep);
        say("search " + r.status);
        SDEvt rec = (SDEvt) expect(SDEvt.RECORD);
        SDEvt end = (SDEvt) expect(SDEvt.DONE);
        int handle = uint(rec.bytes, attribute(rec.bytes, 0) + 1, 4);
        int ch = rfcommChannel(rec.bytes, attribute(rec.bytes, 4));
        say("record channel " + ch + " name " + text(rec.bytes, attribute(rec.bytes, 0x100))
            + " end " + end.value + " same transaction " + (rec.transaction == r.value && end.transaction == r.value));
        ArrayRes attrs = bcc.getServiceAttributes(handle, new int[] {0x100}, PEER);
        byte[] b = attrs.bytes();
        say("attributes " + attrs.status + " name " + (b == null ? "-" : text(b, attribute(b, 0x100))));
        ArrayRes bad = bcc.getServiceAttributes(handle + 77, new int[] {0x100}, PEER);
        say("unknown handle " + Integer.toHexString(bad.status) + " " + bad.bytes());
        BluetoothResult none = bcc.searchServices(channel.queue(), new int[] {0}, new byte[] {
            0x00, 0x00, 0x11, 0x2f, 0x00, 0x00, 0x10, 0x00, (byte) 0x80, 0x00, 0x00, (byte) 0x80,
            0x5f, (byte) 0x9b, 0x34, (byte) 0xfb}, PEER, ep);
        say("absent class end " + ((SDEvt) expect(SDEvt.DONE)).value + " started " + none.status);
        return ch;
    }

    static void rfcomm(int ch) throws Exception {
        final USChAsyncEP ep = new USChAsyncEP("rfcomm");
        final int q = channel.queue();
        BluetoothResult c = bcc.rfcommConnect(q, ch, 0, PEER, ep);
        say("rfcomm connect " + c.status);
        final byte[] back = new byte[TOTAL];
        final int[] got = {0};
        Thread reader = new Thread() {
            public void run() {
                while (got[0] < TOTAL) {
                    int n = bcc.rfcommReadRange(q, back, got[0], Math.min(3000, TOTAL - got[0]), ep);
                    if (n <= 0) return;
                    got[0] += n;
                }
            }
        };
        reader.start();
        byte[] out = new byte[TOTAL];
        for (int i = 0; i < TOTAL; i++)
            out[i] = pattern(i, 1);
        int st = 0;
        for (int at = 0; at < TOTAL && st == 0; at += 4096)
            st = bcc.rfcommWriteRange(q, out, at, 4096, ep);
        reader.join(120000);
        int bad = -1;
        for (int i = 0; i < TOTAL && bad < 0; i++)
            if (back[i] != out[i]) bad = i;
        say("rfcomm echoed " + got[0] + " first bad " + bad + " write " + st);
        say("rfcomm bad ranges " + bcc.rfcommWriteRange(q, out, TOTAL - 10, 11, ep) + " "
            + bcc.rfcommReadRange(q, back, -1, 4, ep) + " " + bcc.rfcommReadRange(q, back, 4, TOTAL, ep));
        bcc.rfcommWrite(q, new byte[] {1, 2, 3, 4, 5}, ep);
        long end = System.currentTimeMillis() + 20000;
        while (bcc.rfcommAvailable(q, ep) < 5 && System.currentTimeMillis() < end)
            Thread.sleep(20);
        say("rfcomm skip " + bcc.rfcommSkip(q, 2, ep) + " byte " + bcc.rfcommReadByte(q, ep)
            + " skip " + bcc.rfcommSkip(q, 100, ep) + " available " + bcc.rfcommAvailable(q, ep));
        say("rfcomm close " + bcc.rfcommClose(q, ep).status + " check " + bcc.rfcommCheck(q, ep)
            + " exists " + bcc.channelExists(q, ep).value);
    }

    static void l2cap() throws Exception {
        USChAsyncEP ep = new USChAsyncEP("l2cap");
        int q = channel.queue();
        L2CAPRes r = bcc.l2capConnect(q, 0x1001, 0, 1024, 672, PEER, ep);
        say("l2cap connect " + r.status + " out " + r.outMtu + " in " + r.inMtu);
        L2CAPRes no = bcc.l2capConnect(q, 0x1003, 0, 672, 672, PEER, new USChAsyncEP("no"));
        say("l2cap refused " + Integer.toHexString(no.status) + " reason " + no.reason);
        byte[] frame = new byte[1000];
        byte[] in = new byte[1024];
        int done = 0, bad = -1;
        while (done < TOTAL && bad < 0) {
            int n = Math.min(1000, TOTAL - done);
            for (int i = 0; i < n; i++)
                frame[i] = pattern(done + i, 2);
            int st = bcc.l2capSend(q, frame, n, ep);
            int got = st == 0 ? bcc.l2capReceive(q, in, ep) : st;
            if (got != n) {
                bad = done;
                say("l2cap frame at " + done + " send " + st + " got " + got);
            }
            for (int i = 0; i < n && bad < 0; i++)
                if (in[i] != frame[i]) bad = done + i;
            done += n;
        }
        say("l2cap echoed " + done + " first bad " + bad);
        say("l2cap bad length " + bcc.l2capSend(q, frame, 1001, ep) + " mtu "
            + bcc.l2capGetMtu(q, 1, ep) + " ready " + bcc.l2capReady(q, ep));
        bcc.l2capSend(q, frame, 1000, ep);
        byte[] small = new byte[10];
        say("l2cap short read " + bcc.l2capReceive(q, small, ep) + " ready " + bcc.l2capReady(q, ep));
        say("l2cap close " + bcc.l2capClose(q, ep).status + " receive " + bcc.l2capReceive(q, in, ep));
    }

    /** An L2CAP server with the authorize flag, its record, and the peer's channel to it. */
    static void server() throws Exception {
        final int q = channel.queue();
        final USChAsyncEP srv = new USChAsyncEP("server");
        final USChAsyncEP ch = new USChAsyncEP("accepted");
        BluetoothResult open = bcc.l2capServerOpen(q, 4, 672, 672, srv);
        int psm = open.value;
        byte[] rec = {
            0x35, 0x1d,
            0x09, 0x00, 0x04, 0x35, 0x08, 0x35, 0x06, 0x19, 0x01, 0x00, 0x09, (byte) (psm >> 8), (byte) psm,
            0x09, 0x01, 0x00, 0x25, 0x0b, 'J', 'a', 'v', 'a', ' ', 'S', 'e', 'r', 'v', 'e', 'r'};
        BluetoothResult added = bcc.addServiceRecord(0, rec);
        final L2CAPRes[] accepted = {null};
        Thread t = new Thread() {
            public void run() { accepted[0] = bcc.l2capAccept(q, ch, srv); }
        };
        t.start();
        Thread.sleep(500); // the accept waits before the peer comes
        say("server " + open.status + " psm 0x" + Integer.toHexString(psm) + " record " + added.status);
        RemDevEvt ask = (RemDevEvt) expect(4);
        int node = ask.value;
        int served = bcc.getRequestServiceRecord(PEER, node);
        say("authorization asked for channel 0x" + Integer.toHexString(ask.channelWord) + " service "
            + ask.serviceWord + " record found " + (served == added.value) + " unknown node "
            + Integer.toHexString(bcc.getRequestServiceRecord(PEER, node + 5)) + " authorized before "
            + bcc.isChannelAuthorized(q, 1, PEER, ch).value);
        say("authorization reply " + bcc.replyAuthorization(PEER, node, 1) + " again "
            + bcc.replyAuthorization(PEER, node, 1));
        t.join(30000);
        L2CAPRes a = accepted[0];
        byte[] in = new byte[100];
        int n = a != null && a.status == 0 ? bcc.l2capReceive(q, in, ch) : -9;
        say("accepted " + (a == null ? "none" : a.status + " from " + a.device.getBluetoothAddress())
            + " authorized " + bcc.isChannelAuthorized(q, 1, PEER, ch).value + " got "
            + (n > 0 ? new String(in, 0, n) : String.valueOf(n)));
        say("node subscribe " + bcc.subscribeServiceNode(PEER, node, q, ch) + " unsubscribe "
            + bcc.unsubscribeServiceNode(PEER, node, q, ch) + " again "
            + Integer.toHexString(bcc.unsubscribeServiceNode(PEER, node, q, ch)));
        say("server close " + bcc.l2capServerClose(q, srv).status + " channel "
            + bcc.channelExists(q, ch).value + " record " + bcc.removeServiceRecord(0, added.value).status);
    }

    /** An RFCOMM server channel with the authorize flag; the peer opens a DLC to it. */
    static void rfcommServer() throws Exception {
        final int q = channel.queue();
        final USChAsyncEP srv = new USChAsyncEP("rfcomm server");
        final USChAsyncEP ch = new USChAsyncEP("rfcomm accepted");
        BluetoothResult open = bcc.rfcommServerOpen(q, 4, srv);
        int number = open.value;
        byte[] rec = {
            0x35, 0x1d,
            0x09, 0x00, 0x04, 0x35, 0x0c, 0x35, 0x03, 0x19, 0x01, 0x00, 0x35, 0x05, 0x19, 0x00, 0x03,
            0x08, (byte) number,
            0x09, 0x01, 0x00, 0x25, 0x07, 'J', 'a', 'v', 'a', ' ', 'R', 'F'};
        BluetoothResult added = bcc.addServiceRecord(0, rec);
        final ObjectRes[] accepted = {null};
        Thread t = new Thread() {
            public void run() { accepted[0] = bcc.rfcommAccept(q, ch, srv); }
        };
        t.start();
        Thread.sleep(500);
        say("rfcomm server " + open.status + " channel " + number + " record " + added.status);
        RemDevEvt ask = (RemDevEvt) expect(4);
        int served = bcc.getRequestServiceRecord(PEER, ask.value);
        say("rfcomm authorization asked for channel " + ask.channelWord + " service "
            + ask.serviceWord + " record found " + (served == added.value) + " reply "
            + bcc.replyAuthorization(PEER, ask.value, 1));
        t.join(30000);
        ObjectRes a = accepted[0];
        byte[] in = new byte[5];
        int got = 0;
        while (a != null && a.status == 0 && got < 5) {
            int n = bcc.rfcommReadRange(q, in, got, 5 - got, ch);
            if (n <= 0) break;
            got += n;
        }
        String text = new String(in, 0, got);
        int wrote = bcc.rfcommWrite(q, text.toUpperCase().getBytes(), ch);
        say("rfcomm accepted " + (a == null ? "none" : a.status + " from "
            + ((javax.bluetooth.RemoteDevice) a.object).getBluetoothAddress()) + " authorized "
            + bcc.isChannelAuthorized(q, 3, PEER, ch).value + " got " + text + " wrote " + wrote);
        long end = System.currentTimeMillis() + 20000;
        while (bcc.rfcommCheck(q, ch) == 0 && System.currentTimeMillis() < end)
            Thread.sleep(50); // the peer closes the DLC once it has the answer
        say("rfcomm server close " + bcc.rfcommServerClose(q, srv).status + " record "
            + bcc.removeServiceRecord(0, added.value).status);
    }

    static void ownRecord() throws Exception {
        byte[] rec = {
            0x36, 0x00, 0x2c,
            0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x05,
            0x09, 0x00, 0x04, 0x35, 0x11, 0x35, 0x03, 0x19, 0x01, 0x00, 0x35, 0x05, 0x19, 0x00, 0x03,
            0x08, 0x09, 0x35, 0x03, 0x19, 0x00, 0x08,
            0x09, 0x01, 0x00, 0x25, 0x09, 'J', 'a', 'v', 'a', ' ', 'P', 'u', 's', 'h'};
        BluetoothResult r = bcc.addServiceRecord(0x100000, rec);
        say("record added " + r.status + " handle 0x" + Integer.toHexString(r.value) + " name "
            + bcc.getLocalServiceName(r.value) + " class "
            + Integer.toHexString(((javax.bluetooth.DeviceClass) bcc.getLocalDeviceClass().object).toInt()));
        Thread.sleep(20000); // the peer searches meanwhile
        BluetoothResult gone = bcc.removeServiceRecord(0, r.value);
        say("record removed " + gone.status + " name " + bcc.getLocalServiceName(r.value));
    }
}

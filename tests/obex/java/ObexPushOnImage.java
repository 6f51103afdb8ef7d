import com.veltra.core.Platform;
import com.veltra.io.FileInput;
import com.veltra.io.FileOutput;
import com.veltra.io.Volume;
import com.veltra.os.OsEvent;
import com.veltra.os.OsEventListener;
import com.veltra.svc.obex.ObexEvent;
import com.veltra.svc.obex.ObexFileSystem;
import com.veltra.svc.obex.ObexService;
import com.veltra.svc.obex.ObexTransports;
import com.veltra.svc.obex.UpStrChannel;
import com.veltra.svc.obex.event.FSEvt;
import com.veltra.svc.obex.event.ObjectPushEvt;

/**
 * Serves Object Push on the USB OBEX port from Java: it starts the OBEX side, opens an OBEX
 * queue, creates the three servers on USB, starts the port's thread once the USB function
 * announces the port, accepts the client that connects and the object it offers, answers the object store's
 * requests with a file of its own on the flash volume, and once the client has gone prints what
 * it received.
 */
public class ObexPushOnImage {
    static void say(String s) {
        System.out.println("obexj: " + s);
    }

    static String hex(byte[] b, int n) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < n; i++) {
            int v = b[i] & 0xFF;
            s.append(Character.forDigit(v >> 4, 16)).append(Character.forDigit(v & 15, 16));
        }
        return s.toString();
    }

    public static void main(String[] args) {
        try {
            run();
        } catch (Throwable t) {
            say("failed " + t);
        }
    }

    static void run() throws Exception {
        ObexService service = new ObexService();
        ObexFileSystem store = new ObexFileSystem();
        int started = service.start(); // empties the OBEX queues: before the channel's
        UpStrChannel channel = new UpStrChannel();
        say("start " + started + " queue " + channel.queue());
        service.createServer(ObexService.KIND_OBJECT_PUSH, ObexService.TRANSPORT_USB);
        service.createServer(ObexService.KIND_FILE_TRANSFER, ObexService.TRANSPORT_USB);
        service.createServer(ObexService.KIND_SYNC, ObexService.TRANSPORT_USB);
        ObexTransports.usbPrepare();
        Platform.current.osEvents().addListener("usbobex", new OsEventListener() {
            public void osEvent(OsEvent e) {
                if (!e.event.equals("OSAdd")) return;
                ObexTransports.usbStart(e.number);
                say("usb thread started");
            }
        });
        Volume volume = Volume.flash(1);
        if (volume == null) volume = Volume.flash(0);
        say("waiting");
        FileOutput out = null;
        String file = null;
        String offered = null;
        for (;;) {
            ObexEvent e = channel.next();
            if (e == null) {
                say("failed: the queue ended");
                return;
            }
            if (e instanceof ObjectPushEvt) {
                ObjectPushEvt p = (ObjectPushEvt) e;
                if (e.code == ObjectPushEvt.CONNECTED) {
                    say("client connected accept " + service.acceptPushClient(channel.queue(), p.cookie));
                } else if (e.code == ObjectPushEvt.OFFERED) {
                    offered = p.name;
                    say("offered " + p.name + " type " + p.type + " length " + p.length);
                    service.acceptPushClient(channel.queue(), p.cookie);
                } else if (e.code == ObjectPushEvt.DISCONNECTED) {
                    say("client gone");
                    break;
                }
            } else if (e instanceof FSEvt) {
                FSEvt f = (FSEvt) e;
                if (e.code == FSEvt.OPEN && (f.value & 2) != 0 && out == null) {
                    String name = f.path.substring(f.path.lastIndexOf('/') + 1);
                    say("open " + f.path);
                    file = "pushed-" + name;
                    out = volume.newOutput();
                    out.open(volume, file, false);
                    store.reply(f.request, ObexFileSystem.OK, volume.getName() + "/" + file,
                                out.handle());
                } else if (e.code == FSEvt.CLOSE && out != null) {
                    store.reply(f.request, ObexFileSystem.OK, null, 0);
                    out.close();
                    out = null;
                    say("closed " + f.path);
                } else {
                    say("refused request " + Integer.toHexString(e.code) + " " + f.path);
                    store.reply(f.request, ObexFileSystem.FAILED, null, 0);
                }
            } else {
                say("event " + Integer.toHexString(e.code));
            }
        }
        if (file == null) {
            say("failed: nothing was pushed");
            return;
        }
        FileInput in = volume.newInput();
        in.open(volume, file);
        byte[] b = new byte[4096];
        int n = 0, r;
        while (n < b.length && (r = in.read(b, n, b.length - n)) > 0) n += r;
        in.close();
        say("received " + offered + " " + n + " bytes " + hex(b, n));
        UpStrChannel other = new UpStrChannel(); // with no queue at all the pump raises
        channel.close();
        say("pump after close " + channel.next());
        other.close();
        say("done");
    }
}

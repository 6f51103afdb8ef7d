package com.veltra.svc.obex;

import com.veltra.core.Log;
import com.veltra.core.Platform;
import com.veltra.io.File;
import com.veltra.io.FileInput;
import com.veltra.io.FileOutput;
import com.veltra.io.Volume;
import com.veltra.os.OsEvent;
import com.veltra.os.OsEventListener;
import com.veltra.svc.obex.event.FSEvt;
import com.veltra.svc.obex.event.FileTransferEvt;
import com.veltra.svc.obex.event.ObjectPushEvt;
import com.veltra.svc.obex.event.SyncEvt;
import java.util.Hashtable;

/**
 * The handset's OBEX service, an application of the application table started at boot. It
 * starts the OBEX side, creates the Object Push, File Transfer and IrMC synchronisation
 * servers on USB, IrDA and Bluetooth (served by Java: Bluetooth only while its stack runs),
 * starts the USB and IrDA transport threads when their ports are announced, accepts every
 * client and every object offered, and serves the object store's requests from the service
 * folders of the user flash volume: "[J]/service/op/card.vcf" is "service/op/card.vcf" there.
 * Only paths under the three service roots are served; the others are refused.
 */
public final class ObexAgent {
    private static final String JAVA_PREFIX = "[J]";
    // Paths on the volume are relative to its root.
    private static final String[] ROOTS = {"service/op", "service/ft", "service/sync"};
    private static final String[] FOLDERS = {"service", "service/op", "service/ft",
                                             "service/sync", "service/sync/pb",
                                             "service/sync/cal"};

    private final ObexService service = new ObexService();
    private final ObexFileSystem store = new ObexFileSystem();
    private final Volume volume;
    private UpStrChannel channel;
    private final Hashtable files = new Hashtable();    // store path -> FileInput or FileOutput
    private final Hashtable searches = new Hashtable(); // search number -> Search

    /** A folder's entries as a search walks them. */
    private static final class Search {
        final String folder;
        final String[] names;
        int next;
        Search(String folder, String[] names) {
            this.folder = folder;
            this.names = names;
        }
    }

    private ObexAgent(Volume volume) {
        this.volume = volume;
    }

    public static void main(String[] args) {
        Volume v = Volume.flash(1);
        if (v == null) v = Volume.flash(0);
        if (v == null) {
            Log.line("obex: no flash volume, no OBEX service");
            return;
        }
        ObexAgent agent = new ObexAgent(v);
        try {
            agent.start();
        } catch (Throwable t) {
            Log.failure("obex: start", t);
            return;
        }
        agent.serve();
    }

    private void start() {
        for (int i = 0; i < FOLDERS.length; i++) {
            File f = volume.file(FOLDERS[i]);
            if (!f.exists()) f.mkdir();
        }
        int status = service.start(); // it empties the OBEX queues: before the channel opens
        channel = new UpStrChannel();
        int[] transports = {ObexService.TRANSPORT_USB, ObexService.TRANSPORT_IRDA,
                            ObexService.TRANSPORT_BLUETOOTH};
        for (int t = 0; t < transports.length; t++)
            for (int kind = ObexService.KIND_OBJECT_PUSH; kind <= ObexService.KIND_SYNC; kind++)
                service.createServer(kind, transports[t]);
        ObexTransports.usbPrepare();
        ObexTransports.irdaPrepare();
        Platform.current.osEvents().addListener("usbobex", new OsEventListener() {
            public void osEvent(OsEvent e) {
                if (e.event.equals("OSAdd")) ObexTransports.usbStart(e.number);
            }
        });
        Platform.current.osEvents().addListener("IrOBEXPort", new OsEventListener() {
            public void osEvent(OsEvent e) {
                if (e.event.equals("OSAdd")) ObexTransports.irdaStart(e.number);
            }
        });
        Log.line("obex: serving on queue " + channel.queue() + " (start " + status + ")");
    }

    private void serve() {
        for (;;) {
            ObexEvent e = channel.next();
            if (e == null) {
                Log.line("obex: the queue ended");
                return;
            }
            try {
                handle(e);
            } catch (Throwable t) {
                Log.failure("obex: event " + Integer.toHexString(e.code), t);
            }
        }
    }

    private void handle(ObexEvent e) {
        int queue = channel.queue();
        if (e instanceof ObjectPushEvt) {
            ObjectPushEvt p = (ObjectPushEvt) e;
            if (e.code == ObjectPushEvt.CONNECTED || e.code == ObjectPushEvt.OFFERED)
                service.acceptPushClient(queue, p.cookie);
            if (e.code == ObjectPushEvt.OFFERED)
                Log.line("obex: receiving " + p.name + " (" + p.type + ", " + p.length + " bytes)");
        } else if (e instanceof FileTransferEvt) {
            if (e.code == 0x30001) service.acceptFileClient(queue, ((FileTransferEvt) e).cookie);
        } else if (e instanceof SyncEvt) {
            if (e.code == 0x40001) service.acceptSyncClient(queue, ((SyncEvt) e).cookie);
        } else if (e instanceof FSEvt) {
            request((FSEvt) e);
        }
    }

    /**
     * The volume path of a store path: "[J]/" and a path under a service root, without the
     * '/'s around it; null for anything else.
     */
    static String local(String path) {
        if (path == null || !path.startsWith(JAVA_PREFIX + "/")) return null;
        String p = path.substring(JAVA_PREFIX.length() + 1);
        while (p.endsWith("/")) p = p.substring(0, p.length() - 1);
        String walled = "/" + p + "/";
        if (p.indexOf('\\') >= 0 || walled.indexOf("//") >= 0 || walled.indexOf("/../") >= 0
            || walled.indexOf("/./") >= 0)
            return null;
        for (int i = 0; i < ROOTS.length; i++)
            if (p.equals(ROOTS[i]) || p.startsWith(ROOTS[i] + "/")) return p;
        return null;
    }

    private void request(FSEvt f) {
        int code = f.code;
        if (code == FSEvt.NEXT || code == FSEvt.END) {
            search(f);
            return;
        }
        String path = local(f.path);
        if (path == null) {
            store.reply(f.request, ObexFileSystem.DENIED, null, 0);
            return;
        }
        try {
            if (code == FSEvt.OPEN)
                open(f, path);
            else if (code == FSEvt.CLOSE)
                close(f);
            else if (code == FSEvt.INFO)
                info(f.request, volume.file(path));
            else if (code == FSEvt.FOLDER)
                folder(f, path);
            else if (code == FSEvt.FIRST)
                first(f, path);
            else
                store.reply(f.request, ObexFileSystem.FAILED, null, 0);
        } catch (java.io.IOException x) {
            Log.line("obex: " + Integer.toHexString(code) + " " + f.path + " failed: " + x);
            store.reply(f.request, ObexFileSystem.FAILED, null, 0);
        }
    }

    private void open(FSEvt f, String path) throws java.io.IOException {
        if (files.get(f.path) != null) { // one open at a time per object
            store.reply(f.request, ObexFileSystem.FAILED, null, 0);
            return;
        }
        File file = volume.file(path);
        if (file.isDirectory()) {
            store.reply(f.request, ObexFileSystem.DENIED, null, 0);
            return;
        }
        int handle;
        if ((f.value & 2) != 0) {
            FileOutput out = volume.newOutput();
            out.open(volume, path, (f.value & 16) != 0);
            files.put(f.path, out);
            handle = out.handle();
        } else {
            if (!file.exists()) {
                store.reply(f.request, ObexFileSystem.NOT_FOUND, null, 0);
                return;
            }
            FileInput in = volume.newInput();
            in.open(volume, path);
            files.put(f.path, in);
            handle = in.handle();
        }
        store.reply(f.request, ObexFileSystem.OK, volume.getName() + "/" + path, handle);
    }

    private void close(FSEvt f) throws java.io.IOException {
        Object o = files.remove(f.path);
        if (o instanceof FileOutput)
            ((FileOutput) o).close();
        else if (o instanceof FileInput)
            ((FileInput) o).close();
        store.reply(f.request, o != null ? ObexFileSystem.OK : ObexFileSystem.FAILED, null, 0);
    }

    private void info(int request, File file) {
        if (!file.exists()) {
            store.reply(request, ObexFileSystem.NOT_FOUND, null, 0);
            return;
        }
        String path = file.getPath();
        String name = path.substring(path.lastIndexOf('/') + 1);
        boolean folder = file.isDirectory();
        store.replyInfo(request, ObexFileSystem.OK, folder ? 0 : (int) file.length(),
                        folder ? 1 : 0, (int) (file.lastModified() / 1000), 0, 0, name);
    }

    private void folder(FSEvt f, String path) {
        File d = volume.file(path);
        int status;
        if (d.isDirectory())
            status = ObexFileSystem.OK;
        else if (d.exists())
            status = ObexFileSystem.DENIED;
        else if (f.value == 1)
            status = d.mkdir() ? ObexFileSystem.OK : ObexFileSystem.FAILED;
        else
            status = ObexFileSystem.NOT_FOUND;
        store.reply(f.request, status, null, 0);
    }

    private void first(FSEvt f, String path) {
        File d = volume.file(path);
        String[] names = d.isDirectory() ? d.list() : null;
        if (names == null) {
            store.reply(f.request, ObexFileSystem.NOT_FOUND, null, 0);
            return;
        }
        Search s = new Search(path, names);
        searches.put(new Integer(f.value), s);
        entry(f.request, s, f.value);
    }

    private void search(FSEvt f) {
        Integer id = new Integer(f.value);
        Search s = (Search) searches.get(id);
        if (f.code == FSEvt.END) {
            searches.remove(id);
            store.reply(f.request, ObexFileSystem.OK, null, 0);
        } else if (s == null) {
            store.reply(f.request, ObexFileSystem.FAILED, null, 0);
        } else {
            entry(f.request, s, f.value);
        }
    }

    /** The search's next entry, or not-found at its end (the search then ends here). */
    private void entry(int request, Search s, int id) {
        if (s.next >= s.names.length) {
            searches.remove(new Integer(id));
            store.reply(request, ObexFileSystem.NOT_FOUND, null, 0);
            return;
        }
        String name = s.names[s.next++];
        int slash = name.lastIndexOf('/');
        if (slash >= 0) name = name.substring(slash + 1);
        info(request, volume.file(s.folder + "/" + name));
    }
}

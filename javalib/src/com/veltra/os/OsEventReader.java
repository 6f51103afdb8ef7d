package com.veltra.os;

import com.veltra.core.ListenerList;
import com.veltra.core.Log;
import java.util.Hashtable;

/**
 * The thread that reads the OS event queue and hands each record to the listeners of its kind,
 * then to those of every record. A record whose text does not parse goes, as text, to the
 * listeners of every record (and to the debug channel when there are none).
 */
public final class OsEventReader extends Thread {
    private static final class Listeners extends ListenerList {
        Listeners(String what) { super(what); }
        protected void call(Object listener, Object news) {
            ((OsEventListener) listener).osEvent((OsEvent) news);
        }
    }

    private final Hashtable byKind = new Hashtable();
    private final Listeners all = new Listeners("OS events");

    public OsEventReader() {
        super("OS events");
        setDaemon(true);
    }

    /** Listens to the records of one kind, or to every record (kind null). */
    public void addListener(String kind, OsEventListener listener) {
        if (kind == null) {
            all.add(listener);
            return;
        }
        Listeners list;
        synchronized (byKind) {
            list = (Listeners) byKind.get(kind);
            if (list == null) {
                list = new Listeners("OS events " + kind);
                byKind.put(kind, list);
            }
        }
        list.add(listener);
    }

    public void removeListener(String kind, OsEventListener listener) {
        if (kind == null) {
            all.remove(listener);
            return;
        }
        Listeners list;
        synchronized (byKind) { list = (Listeners) byKind.get(kind); }
        if (list != null) list.remove(listener);
    }

    /** Delivers one record's text as the reader does. */
    public void deliver(String text) {
        OsEvent event = OsEvent.parse(text);
        if (event.parsed()) {
            Listeners list;
            synchronized (byKind) { list = (Listeners) byKind.get(event.kind); }
            if (list != null) list.fire(event);
        } else if (all.size() == 0) {
            Log.line("OS event text: " + text);
        }
        all.fire(event);
    }

    public void run() {
        for (;;) {
            String text = OsEvents.next();
            if (text == null || text.length() == 0) {
                Thread.interrupted(); // an interrupted wait: clear it and read on
                continue;
            }
            try {
                deliver(text);
            } catch (ThreadDeath death) {
                throw death;
            } catch (Throwable t) {
                Log.failure("OS event " + text, t); // the reader stays
            }
        }
    }
}

package com.veltra.os.input;

import com.veltra.core.ListenerList;

/**
 * The thread that reads the system input queue and hands key events to the key listeners and
 * pointer events to the pointer listeners, each listener a copy of the event. A memory
 * manager's request runs a collection.
 */
public final class InputThread extends Thread {
    private static final class Listeners extends ListenerList {
        Listeners(String what) { super(what); }
        protected void call(Object listener, Object news) {
            InputEvent copy = new InputEvent();
            copy.copyFrom((InputEvent) news);
            ((KeyListener) listener).input(copy);
        }
    }

    private final InputQueue queue;
    private final Listeners keys = new Listeners("key events");
    private final Listeners pointer = new Listeners("pointer events");

    public InputThread(InputQueue queue) {
        super("input events");
        this.queue = queue;
        setDaemon(true);
    }

    public InputQueue queue() { return queue; }

    public void addKeyListener(KeyListener l) { keys.add(l); }
    public void removeKeyListener(KeyListener l) { keys.remove(l); }
    public void addPointerListener(KeyListener l) { pointer.add(l); }
    public void removePointerListener(KeyListener l) { pointer.remove(l); }

    public void run() {
        InputEvent e = new InputEvent();
        for (;;) {
            queue.next(e);
            if (e.isKey())
                keys.fire(e);
            else if (e.getType() >= InputEvent.POINTER_CLICK)
                pointer.fire(e);
            else if (e.getType() == InputEvent.MEMORY_REQUEST && e.getTime() != 0)
                System.gc();
            else
                Thread.interrupted(); // a wait cut short: clear it and read on
        }
    }
}

package java.util;

/** A listener wrapped with what it listens to, for a subclass to name. */
public abstract class EventListenerProxy implements EventListener {
    private final EventListener listener;

    public EventListenerProxy(EventListener listener) { this.listener = listener; }
    public EventListener getListener() { return listener; }
}

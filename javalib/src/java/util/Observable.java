package java.util;

/**
 * An object that observers watch. A notification goes to the observers added so far, the latest
 * first, and only when the object was marked changed; the mark is cleared before they are called.
 */
public class Observable {
    private boolean changed;
    private final Vector observers = new Vector();

    public Observable() {}

    public synchronized void addObserver(Observer o) {
        if (o == null) throw new NullPointerException();
        if (!observers.contains(o)) observers.addElement(o);
    }
    public synchronized void deleteObserver(Observer o) { observers.removeElement(o); }
    public void notifyObservers() { notifyObservers(null); }
    public void notifyObservers(Object arg) {
        Object[] now;
        synchronized (this) {
            if (!changed) return;
            now = observers.toArray();
            changed = false;
        }
        for (int i = now.length - 1; i >= 0; i--) ((Observer) now[i]).update(this, arg);
    }
    public synchronized void deleteObservers() { observers.removeAllElements(); }
    protected synchronized void setChanged() { changed = true; }
    protected synchronized void clearChanged() { changed = false; }
    public synchronized boolean hasChanged() { return changed; }
    public synchronized int countObservers() { return observers.size(); }
}

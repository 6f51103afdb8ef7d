package java.lang;

import java.util.Vector;

/**
 * A group of threads and of other groups; word 1 is its name, word 2 the highest priority of its
 * threads (the VM makes process groups with these words set).
 */
public class ThreadGroup {
    private ThreadGroup parent;  // 0
    private String name;         // 1
    private int maxPriority = Thread.MAX_PRIORITY; // 2
    private Members members;     // 3

    /** What a group holds beside its name; made on first use. */
    private static final class Members {
        final Vector threads = new Vector();
        final Vector groups = new Vector();
        boolean daemon;
        boolean destroyed;
    }

    public ThreadGroup(String name) { this(Thread.currentThread().getThreadGroup(), name); }
    public ThreadGroup(ThreadGroup parent, String name) {
        this.parent = parent;
        this.name = name;
        if (parent != null) {
            Members up = parent.members();
            synchronized (parent) {
                if (up.destroyed) throw new IllegalThreadStateException();
                up.groups.addElement(this);
                maxPriority = parent.maxPriority;
                members().daemon = up.daemon;
            }
        }
    }

    private Members members() {
        if (members == null) members = new Members();
        return members;
    }

    public final String getName() { return name; }
    public final ThreadGroup getParent() { return parent; }
    public final int getMaxPriority() { return maxPriority; }
    public final boolean isDaemon() { return members().daemon; }
    public synchronized boolean isDestroyed() { return members().destroyed; }
    public final void setDaemon(boolean daemon) { members().daemon = daemon; }

    /** Lowers (or raises, up to the parent's) the highest priority of this group and those below it. */
    public final void setMaxPriority(int priority) {
        if (priority < Thread.MIN_PRIORITY || priority > Thread.MAX_PRIORITY) return;
        ThreadGroup[] below;
        synchronized (this) {
            maxPriority = parent != null ? Math.min(priority, parent.getMaxPriority()) : priority;
            below = groups();
        }
        for (int i = 0; i < below.length; i++) below[i].setMaxPriority(priority);
    }

    public final boolean parentOf(ThreadGroup group) {
        for (; group != null; group = group.parent)
            if (group == this) return true;
        return false;
    }
    public final void checkAccess() {}

    private synchronized ThreadGroup[] groups() {
        Vector g = members().groups;
        ThreadGroup[] out = new ThreadGroup[g.size()];
        g.copyInto(out);
        return out;
    }
    private synchronized Thread[] threads() {
        Vector t = members().threads;
        Vector alive = new Vector(t.size());
        for (int i = 0; i < t.size(); i++)
            if (((Thread) t.elementAt(i)).isAlive()) alive.addElement(t.elementAt(i));
        Thread[] out = new Thread[alive.size()];
        alive.copyInto(out);
        return out;
    }

    /** The number of live threads in this group and the groups below it (an estimate while they change). */
    public int activeCount() {
        int n = threads().length;
        ThreadGroup[] below = groups();
        for (int i = 0; i < below.length; i++) n += below[i].activeCount();
        return n;
    }
    public int activeGroupCount() {
        ThreadGroup[] below = groups();
        int n = below.length;
        for (int i = 0; i < below.length; i++) n += below[i].activeGroupCount();
        return n;
    }

    public int enumerate(Thread[] list) { return enumerate(list, 0, true); }
    public int enumerate(Thread[] list, boolean recurse) { return enumerate(list, 0, recurse); }
    private int enumerate(Thread[] list, int at, boolean recurse) {
        Thread[] mine = threads();
        for (int i = 0; i < mine.length && at < list.length; i++) list[at++] = mine[i];
        if (recurse) {
            ThreadGroup[] below = groups();
            for (int i = 0; i < below.length && at < list.length; i++) at = below[i].enumerate(list, at, true);
        }
        return at;
    }
    public int enumerate(ThreadGroup[] list) { return enumerate(list, 0, true); }
    public int enumerate(ThreadGroup[] list, boolean recurse) { return enumerate(list, 0, recurse); }
    private int enumerate(ThreadGroup[] list, int at, boolean recurse) {
        ThreadGroup[] below = groups();
        for (int i = 0; i < below.length && at < list.length; i++) {
            list[at++] = below[i];
            if (recurse) at = below[i].enumerate(list, at, true);
        }
        return at;
    }

    /** Interrupts every thread of this group and of the groups below it. */
    public final void interrupt() {
        Thread[] mine = threads();
        for (int i = 0; i < mine.length; i++) mine[i].interrupt();
        ThreadGroup[] below = groups();
        for (int i = 0; i < below.length; i++) below[i].interrupt();
    }

    /**
     * Destroys this group and the groups below it, which must hold no live threads; the group
     * leaves its parent. A group below that still holds one refuses before anything is destroyed.
     */
    public final void destroy() {
        ThreadGroup[] below;
        synchronized (this) {
            Members m = members();
            if (m.destroyed || activeCount() > 0) throw new IllegalThreadStateException();
            below = groups();
        }
        for (int i = 0; i < below.length; i++) below[i].destroy();
        synchronized (this) {
            members().destroyed = true;
            members().groups.removeAllElements();
        }
        if (parent != null) parent.removeGroup(this);
    }
    private void removeGroup(ThreadGroup group) {
        boolean empty;
        synchronized (this) {
            Members m = members();
            m.groups.removeElement(group);
            empty = m.daemon && m.groups.isEmpty() && threads().length == 0 && !m.destroyed;
        }
        if (empty) destroy();
    }

    /** Prints this group and what it holds on standard output, indented by depth. */
    public void list() { list(System.out, 0); }
    private void list(java.io.PrintStream out, int indent) {
        StringBuffer pad = new StringBuffer();
        for (int i = 0; i < indent; i++) pad.append(' ');
        out.println(pad + toString());
        Thread[] mine = threads();
        for (int i = 0; i < mine.length; i++) out.println(pad + "    " + mine[i]);
        ThreadGroup[] below = groups();
        for (int i = 0; i < below.length; i++) below[i].list(out, indent + 4);
    }

    /** @deprecated thread suspension is not offered; answers true. */
    public boolean allowThreadSuspension(boolean allow) { return true; }

    public String toString() { return getClass().getName() + "[name=" + name + ",maxpri=" + getMaxPriority() + "]"; }

    protected synchronized void add(Thread thread) {
        if (!members().threads.contains(thread)) members().threads.addElement(thread);
    }
    protected void remove(Thread thread) {
        boolean empty;
        synchronized (this) {
            Members m = members();
            m.threads.removeElement(thread);
            empty = m.daemon && m.threads.isEmpty() && m.groups.isEmpty() && !m.destroyed;
        }
        if (empty) destroy();
    }

    /** Called by the VM for an exception that ended a thread. */
    public void uncaughtException(Thread thread, Throwable exception) {
        if (parent != null) {
            parent.uncaughtException(thread, exception);
        } else if (!(exception instanceof ThreadDeath)) {
            System.err.print("Exception in thread \"" + thread.getName() + "\" ");
            exception.printStackTrace(System.err);
        }
    }
}

package java.lang;

import java.lang.ref.WeakReference;

/**
 * A variable with a value of its own in each thread. Each thread keeps its values in a table
 * (Thread word 24, word 17 for the inheritable ones) that holds the ThreadLocal objects weakly,
 * so a variable no longer reachable lets its values go.
 */
public class ThreadLocal {
    public ThreadLocal() {}

    protected Object initialValue() { return null; }

    public Object get() {
        Thread t = Thread.currentThread();
        Values values = values(t, true);
        int i = values.find(this);
        if (i >= 0) return values.value[i];
        Object v = initialValue();
        values.put(this, v);
        return v;
    }

    public void set(Object value) { values(Thread.currentThread(), true).put(this, value); }

    /** The thread's table for this kind of variable (made when asked to). */
    Values values(Thread t, boolean make) {
        Values v = (Values) t.threadLocals;
        if (v == null && make) t.threadLocals = v = new Values();
        return v;
    }

    /** A table of weakly held variables and their values, probed linearly. */
    static final class Values {
        WeakReference[] key = new WeakReference[8];
        Object[] value = new Object[8];
        int used;   // slots taken, cleared keys included

        private static int home(Object local, int length) {
            int h = System.identityHashCode(local);
            return (h ^ (h >>> 7) ^ (h >>> 16)) & (length - 1);
        }

        int find(ThreadLocal local) {
            int mask = key.length - 1;
            for (int i = home(local, key.length);; i = (i + 1) & mask) {
                WeakReference k = key[i];
                if (k == null) return -1;
                if (k.get() == local) return i;
            }
        }

        void put(ThreadLocal local, Object v) {
            int i = find(local);
            if (i >= 0) {
                value[i] = v;
                return;
            }
            if (2 * (used + 1) > key.length) rehash();
            int mask = key.length - 1;
            for (i = home(local, key.length); key[i] != null; i = (i + 1) & mask) {}
            key[i] = new WeakReference(local);
            value[i] = v;
            used++;
        }

        /** Drops the entries of variables that are gone, and grows when still half full. */
        private void rehash() {
            WeakReference[] oldKey = key;
            Object[] oldValue = value;
            int live = 0;
            for (int j = 0; j < oldKey.length; j++)
                if (oldKey[j] != null && oldKey[j].get() != null) live++;
            int length = oldKey.length;
            while (4 * (live + 1) > length) length <<= 1;
            key = new WeakReference[length];
            value = new Object[length];
            used = 0;
            for (int j = 0; j < oldKey.length; j++) {
                Object k = oldKey[j] == null ? null : oldKey[j].get();
                if (k == null) continue;
                int i = home(k, length);
                while (key[i] != null) i = (i + 1) & (length - 1);
                key[i] = oldKey[j];
                value[i] = oldValue[j];
                used++;
            }
        }

        /** A copy for a new thread: each inheritable variable's childValue of its value here. */
        Values inherit() {
            Values copy = new Values();
            for (int j = 0; j < key.length; j++) {
                Object k = key[j] == null ? null : key[j].get();
                if (k != null) {
                    InheritableThreadLocal local = (InheritableThreadLocal) k;
                    copy.put(local, local.childValue(value[j]));
                }
            }
            return copy;
        }
    }
}

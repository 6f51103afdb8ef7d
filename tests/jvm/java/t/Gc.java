package t;

import java.lang.ref.PhantomReference;
import java.lang.ref.Reference;
import java.lang.ref.ReferenceQueue;
import java.lang.ref.SoftReference;
import java.lang.ref.WeakReference;
import com.veltra.os.memArrayStat;
import com.veltra.os.memObjectStat;
import com.veltra.os.memTableStat;

/** The collector as Java programs meet it: references, finalizers, roots and memory. */
public final class Gc {
    private Gc() {}

    /** gc_collectGarbage: soft references cleared first when asked. */
    public static native void collect(boolean clearSoft);
    /** The handle of an object as an int (what a conservative root may hold by chance). */
    public static native int handleOf(Object o);
    /** A collection while only a native's local int holds the referent of w. */
    public static native boolean collectHoldingInNative(WeakReference w);
    /** A collection while the caller's operand stack holds the int. */
    public static native void collectWith(int word);
    public static native int handlesTotal();
    public static native int handlesUsed();
    /** Bytes of Java object storage in the kernel heap. */
    public static native int storageBytes();
    /** Whether the class of that name is loaded by the loader. */
    public static native boolean isLoaded(String name, ClassLoader loader);
    /** The class file of a class of the archive. */
    public static native byte[] classBytes(String name);
    /** The object whose monitor guards the collector's pending list. */
    public static native Object referenceLock();
    /** Reference.getPending, called through JNI. */
    public static native Reference takePending();
    /** gc_heapStatistics. */
    public static native memTableStat[] heapStatistics();

    static void settle() {
        // the reference handler and the finalizer threads run while this one sleeps
        try {
            Thread.sleep(30);
        } catch (InterruptedException e) {
            // not expected
        }
    }

    static final class Node {
        Node next;
        int value;
        int[] payload;
        Node(Node next, int value) {
            this.next = next;
            this.value = value;
        }
    }

    /** A list whose nodes each point at the one made before: from the head every link goes to a
     *  lower handle, below the walk of the handle space. */
    static Node list(int n) {
        Node head = null;
        for (int i = 0; i < n; i++) head = new Node(head, i);
        return head;
    }

    static long sum(Node n) {
        long s = 0;
        int count = 0;
        for (; n != null; n = n.next) {
            s += n.value;
            count++;
        }
        return s * 1000003L + count;
    }

    public static void references() {
        Object strong = new Object();
        ReferenceQueue queue = new ReferenceQueue();
        WeakReference kept = new WeakReference(strong, queue);
        WeakReference weak = new WeakReference(new Object(), queue);
        SoftReference soft = new SoftReference(new int[100]);
        ReferenceQueue phantoms = new ReferenceQueue();
        PhantomReference phantom = new PhantomReference(new Object(), phantoms);
        collect(false);
        settle();
        Log.say("ordinary: strong " + (kept.get() == strong) + ", weak cleared " + (weak.get() == null)
                + ", soft kept " + (soft.get() != null) + ", phantom get " + phantom.get());
        Reference first = queue.poll();
        Log.say("queued: the weak one " + (first == weak) + ", then " + queue.poll());
        Log.say("phantom queued " + (phantoms.poll() == phantom));
        collect(true);
        settle();
        Log.say("soft clearing: soft cleared " + (soft.get() == null) + ", strong kept "
                + (kept.get() == strong));
    }

    static int finalized;

    static final class Finalizable {
        final int id;
        Finalizable(int id) { this.id = id; }
        protected void finalize() {
            finalized++;
            Log.say("finalize " + id + " on " + Thread.currentThread().getName());
        }
    }

    public static void javaFinalizers() {
        WeakReference[] seen = new WeakReference[3];
        for (int i = 0; i < 3; i++) seen[i] = new WeakReference(new Finalizable(i));
        Finalizable alive = new Finalizable(99);
        collect(false);
        settle();
        Log.say("finalized " + finalized + ", weak references cleared "
                + (seen[0].get() == null && seen[1].get() == null && seen[2].get() == null));
        collect(false);
        settle();
        Log.say("finalized after a second collection " + finalized + ", alive " + alive.id);
    }

    static final class NativeFinal {
        int value;
        NativeFinal(int value) { this.value = value; }
        protected native void finalize();
    }

    /** The same with a finalize of the stack convention (bound when the class is linked). */
    static final class StackFinal {
        int value;
        StackFinal(int value) { this.value = value; }
        protected native void finalize();
    }

    public static void nativeFinalizers() {
        for (int i = 1; i <= 3; i++) new NativeFinal(i * 11);
        new StackFinal(44);
        NativeFinal kept = new NativeFinal(7);
        collect(false);
        settle();
        Log.say("kept " + kept.value);
    }

    static final class Counted {
        int a, b;
    }

    static memObjectStat rowOf(memTableStat[] rows, Class c) {
        for (int i = 10; i < rows.length; i++)
            if (((memObjectStat) rows[i]).clazz == c) return (memObjectStat) rows[i];
        return null;
    }

    /** The statistics count each class's instances and each element type's arrays. */
    public static void statistics() {
        Counted[] kept = new Counted[5];
        for (int i = 0; i < kept.length; i++) kept[i] = new Counted();
        memTableStat[] before = heapStatistics();
        int[][] ints = new int[3][];
        for (int i = 0; i < ints.length; i++) ints[i] = new int[7];
        Counted one = new Counted();
        memTableStat[] after = heapStatistics();
        boolean types = true;
        for (int i = 0; i < 10; i++)
            types &= rows(before, i) && ((memArrayStat) before[i]).type == i + 2;
        boolean ordered = true;
        for (int i = 11; i < after.length; i++)
            ordered &= handleOf(((memObjectStat) after[i - 1]).clazz)
                       < handleOf(((memObjectStat) after[i]).clazz);
        memObjectStat counted = rowOf(before, Counted.class);
        memObjectStat countedAfter = rowOf(after, Counted.class);
        Log.say("statistics: types " + types + ", classes in address order " + ordered
                + ", Counted " + counted.count + " of " + counted.size + " bytes, then "
                + countedAfter.count + " of " + countedAfter.size + ", int arrays "
                + (after[8].count - before[8].count) + " more of "
                + (after[8].size - before[8].size) + " more elements" + (kept.length + one.a));
    }

    static boolean rows(memTableStat[] rows, int i) { return rows[i] instanceof memArrayStat; }

    static WeakReference weakToNothing() { return new WeakReference(new Object()); }

    /**
     * With the reference lock held the handler cannot take the cleared references: the natives'
     * getPending hands them out one by one, then null.
     */
    public static void pendingTaken() {
        synchronized (referenceLock()) {
            WeakReference a = weakToNothing();
            WeakReference b = weakToNothing();
            collect(false);
            Reference first = takePending();
            Reference second = takePending();
            Reference third = takePending();
            Log.say("pending: both " + ((first == a && second == b) || (first == b && second == a))
                    + ", then null " + (third == null) + ", cleared "
                    + (a.get() == null && b.get() == null));
        }
    }

    public static void conservativeRoots() {
        WeakReference inNative = new WeakReference(new Object());
        Log.say("native local int keeps it " + collectHoldingInNative(inNative));
        Object o = new Object();
        WeakReference onStack = new WeakReference(o);
        int handle = handleOf(o);
        o = null;
        collectWith(handle);
        Log.say("operand int keeps it " + (onStack.get() != null));
        WeakReference unrooted = new WeakReference(new Object());
        collect(false);
        Log.say("nothing keeps it " + (unrooted.get() == null));
    }

    static int downwardLinks(Node head) {
        int down = 0;
        for (Node n = head; n.next != null; n = n.next)
            if (handleOf(n.next) < handleOf(n)) down++;
        return down;
    }

    static Node reverse(Node n) {
        Node reversed = null;
        while (n != null) {
            Node next = n.next;
            n.next = reversed;
            reversed = n;
            n = next;
        }
        return reversed;
    }

    /** A list whose links lead to lower handles: from the head, which the walk meets last, every
     *  node lies below the walk's position and is reached only through recursion, the work list
     *  and repeated walks. */
    public static void deepList() {
        Node head = list(100000);
        if (downwardLinks(head) < 50000) head = reverse(head);
        Log.say("downward links " + (downwardLinks(head) > 90000));
        long expected = sum(head);
        for (int i = 0; i < 3; i++) collect(false);
        Log.say("list intact " + (sum(head) == expected) + " used " + (handlesUsed() >= 100000));
    }

    static final class Tree {
        Tree left, right;
        int value;
    }

    static int counter;

    static Tree postOrder(int depth) {
        if (depth == 0) return null;
        Tree left = postOrder(depth - 1), right = postOrder(depth - 1);
        Tree t = new Tree();
        t.left = left;
        t.right = right;
        t.value = counter++;
        return t;
    }

    static Tree preOrder(int depth) {
        if (depth == 0) return null;
        Tree t = new Tree();
        t.value = counter++;
        t.left = preOrder(depth - 1);
        t.right = preOrder(depth - 1);
        return t;
    }

    // {nodes, sum of values, edges to a lower handle}
    static void walk(Tree t, long[] into) {
        if (t == null) return;
        into[0]++;
        into[1] += t.value;
        if (t.left != null && handleOf(t.left) < handleOf(t)) into[2]++;
        if (t.right != null && handleOf(t.right) < handleOf(t)) into[2]++;
        walk(t.left, into);
        walk(t.right, into);
    }

    /** A binary tree of 65535 nodes whose edges lead to lower handles: tracing it from its root,
     *  which the walk meets last, fills the work list, so only repeated walks mark it whole. */
    public static void deepTree() {
        Tree root = postOrder(16);
        long[] before = new long[3];
        walk(root, before);
        if (before[2] < before[0] / 2) { // allocation went downwards: parents first
            root = null;
            collect(false);
            root = preOrder(16);
            before = new long[3];
            walk(root, before);
        }
        Log.say("tree of " + before[0] + ", downward edges " + (before[2] > before[0] * 9 / 10));
        for (int i = 0; i < 2; i++) collect(false);
        long[] after = new long[3];
        walk(root, after);
        Log.say("tree intact " + (after[0] == before[0] && after[1] == before[1]));
    }

    static void shortLived(int n) {
        for (int i = 0; i < n; i++) {
            Node node = new Node(null, i);
            if ((i & 7) == 0) node.payload = new int[8];
        }
    }

    public static void churn() {
        Node live = list(100000);
        long expected = sum(live);
        shortLived(500000); // the handle space settles to the live list and its free margin
        collect(false);
        int total = handlesTotal();
        int storage = storageBytes();
        shortLived(500000);
        collect(false);
        Log.say("after a million: list intact " + (sum(live) == expected) + ", the second half "
                + "grew the handle space by " + ((handlesTotal() - total) / 8192) + " steps and "
                + "the storage by under 64 KB " + (storageBytes() - storage < 65536));
    }

    /** A thread holds a list only in its own frames while another thread collects. */
    public static void otherThreads() throws InterruptedException {
        final Object gate = new Object();
        final boolean[] state = new boolean[2]; // ready, go
        final long[] result = new long[1];
        Thread holder = new Thread(new Runnable() {
            public void run() {
                Node mine = list(20000);
                long before = sum(mine);
                synchronized (gate) {
                    state[0] = true;
                    gate.notifyAll();
                    while (!state[1]) {
                        try {
                            gate.wait();
                        } catch (InterruptedException e) {
                            return;
                        }
                    }
                }
                result[0] = sum(mine) == before ? 1 : -1;
            }
        });
        holder.start();
        synchronized (gate) {
            while (!state[0]) gate.wait();
        }
        for (int i = 0; i < 2; i++) collect(false);
        synchronized (gate) {
            state[1] = true;
            gate.notifyAll();
        }
        holder.join();
        Log.say("the waiting thread's list intact " + (result[0] == 1));
    }

    static final class BytesLoader extends ClassLoader {
        Class define(String name, byte[] bytes) { return defineClass(name, bytes, 0, bytes.length); }
        protected Class findClass(String name) throws ClassNotFoundException {
            return findSystemClass(name);
        }
    }

    public static void unloading() throws Exception {
        BytesLoader loader = new BytesLoader();
        Class c = loader.define("t.Unloadable", classBytes("t/Unloadable"));
        Object instance = c.newInstance();
        Log.say("loaded " + isLoaded("t/Unloadable", loader) + ", " + instance);
        WeakReference classRef = new WeakReference(c);
        WeakReference loaderRef = new WeakReference(loader);
        collect(false);
        Log.say("still reachable " + (classRef.get() != null));
        instance = null;
        c = null;
        loader = null;
        collect(false);
        settle();
        Log.say("unloaded: class cleared " + (classRef.get() == null) + ", loader cleared "
                + (loaderRef.get() == null));
    }
}

// Work for comparing collectors: an allocation-heavy loop beside a small live set, and a live
// linked structure of a given size collected again and again. The first argument names one.
public class GcWork {
    static final class Node {
        Node next;
        int value;
        int[] payload;
        Node(Node next, int value) {
            this.next = next;
            this.value = value;
        }
    }

    static Node live;

    /** A live list of n nodes, every fourth with a small array. */
    public static void build(int n) {
        Node head = null;
        for (int i = 0; i < n; i++) {
            head = new Node(head, i);
            if ((i & 3) == 0) head.payload = new int[4];
        }
        live = head;
    }

    /** n short-lived objects (nodes, strings and arrays) beside a live list of 1000. */
    public static int alloc(int n) {
        build(1000);
        int sum = 0;
        for (int i = 0; i < n; i++) {
            Node t = new Node(null, i);
            if ((i & 15) == 0) t.payload = new int[16];
            if ((i & 255) == 0) sum += String.valueOf(i).length();
            sum += t.value & 1;
        }
        return sum;
    }

    /** n short arrays of 8 ints beside a live list of `nodes` nodes. */
    public static int liveSet(int nodes, int n) {
        build(nodes);
        int sum = 0;
        for (int i = 0; i < n; i++) {
            int[] a = new int[8];
            a[i & 7] = i;
            sum += a[(i + 1) & 7] + (a[i & 7] & 1);
        }
        return sum + live.value;
    }

    /** The collections the VM has run for the program so far, or -1 when it does not say. */
    static int collections() {
        try {
            return HandsetCollections.count();
        } catch (Throwable t) {
            return -1;
        }
    }

    /**
     * "alloc N" and "liveset NODES N": a tenth of the work to warm up, then timed. The timed part
     * starts after a line "timed" (a collector's log of it follows that line), and "collections
     * C" follows its result when the VM counts them.
     */
    static void timed(String[] args) {
        String w = args[0];
        int a = Integer.parseInt(args[1]), b = args.length > 2 ? Integer.parseInt(args[2]) : 0;
        if (w.equals("alloc")) alloc(a / 10);
        else liveSet(a, b / 10);
        System.out.println("timed");
        int before = collections();
        long start = System.currentTimeMillis();
        int r = w.equals("alloc") ? alloc(a) : liveSet(a, b);
        long ms = System.currentTimeMillis() - start;
        int after = collections();
        System.out.println(w + " result " + r + " ms " + ms);
        if (before >= 0) System.out.println("collections " + (after - before));
    }

    public static void main(String[] args) {
        if (args[0].equals("hello")) {
            System.out.println("hello");
        } else if (args[0].equals("memory")) {
            System.out.println("memory " + Runtime.getRuntime().totalMemory());
        } else if (args[0].equals("alloc") || args[0].equals("liveset")) {
            timed(args);
        } else if (args[0].equals("pause")) {
            build(Integer.parseInt(args[1]));
            int collections = Integer.parseInt(args[2]);
            for (int i = 0; i < collections; i++) System.gc();
            System.out.println(live.value);
        }
    }
}

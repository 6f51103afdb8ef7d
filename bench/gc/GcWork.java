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

    public static void main(String[] args) {
        if (args[0].equals("hello")) {
            System.out.println("hello");
        } else if (args[0].equals("alloc")) {
            System.out.println(alloc(Integer.parseInt(args[1])));
        } else if (args[0].equals("pause")) {
            build(Integer.parseInt(args[1]));
            int collections = Integer.parseInt(args[2]);
            for (int i = 0; i < collections; i++) System.gc();
            System.out.println(live.value);
        }
    }
}

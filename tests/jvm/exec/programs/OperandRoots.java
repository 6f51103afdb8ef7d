// Objects that live only on the operand stack while an array is allocated for their
// constructor: every collection that the allocation starts must keep them.
public class OperandRoots {
    static class Ints {
        final int[] data;
        final int tag;
        Ints(int[] data, int tag) { this.data = data; this.tag = tag; }
    }
    static class Refs {
        final Object[] data;
        final int tag;
        Refs(Object[] data, int tag) { this.data = data; this.tag = tag; }
    }
    public static void main(String[] args) {
        Object[] keep = new Object[64];
        int bad = 0;
        for (int i = 0; i < 200000; i++) {
            Ints a = new Ints(new int[200 + (i & 63)], i);
            keep[i & 63] = a;
            if (a.getClass() != Ints.class || a.tag != i || a.data.length != 200 + (i & 63)) bad++;
        }
        for (int i = 0; i < 200000; i++) {
            Refs b = new Refs(new Object[200 + (i & 63)], -i);
            keep[i & 63] = b;
            if (b.getClass() != Refs.class || b.tag != -i || b.data.length != 200 + (i & 63)) bad++;
        }
        System.out.println("objects made: " + 400000 + ", wrong afterwards: " + bad);
    }
}

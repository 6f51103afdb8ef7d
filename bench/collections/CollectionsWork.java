import java.util.*;

/** The collections workload: 100,000 elements inserted, looked up, iterated and sorted. */
public class CollectionsWork {
    /** "hello"; else the workload once to warm up, then timed: "collections result S ms T". */
    public static void main(String[] args) {
        if (args.length > 0 && args[0].equals("hello")) {
            System.out.println("hello");
            return;
        }
        work();
        long start = System.currentTimeMillis();
        long sum = work();
        long ms = System.currentTimeMillis() - start;
        System.out.println("collections result " + sum + " ms " + ms);
    }

    static long work() {
        int n = 100000;
        Random r = new Random(7);
        Integer[] keys = new Integer[n];
        for (int i = 0; i < n; i++) keys[i] = new Integer(r.nextInt());
        long sum = 0;
        HashMap hash = new HashMap();
        TreeMap tree = new TreeMap();
        ArrayList list = new ArrayList();
        LinkedList linked = new LinkedList();
        for (int i = 0; i < n; i++) {
            hash.put(keys[i], keys[i]);
            tree.put(keys[i], keys[i]);
            list.add(keys[i]);
            linked.add(keys[i]);
        }
        for (int i = 0; i < n; i++) {
            if (hash.containsKey(keys[(i * 7) % n])) sum++;
            if (tree.get(keys[(i * 13) % n]) != null) sum++;
        }
        for (Iterator i = hash.values().iterator(); i.hasNext();) sum += ((Integer) i.next()).intValue();
        for (Iterator i = tree.keySet().iterator(); i.hasNext();) sum += ((Integer) i.next()).intValue();
        for (Iterator i = linked.iterator(); i.hasNext();) sum += ((Integer) i.next()).intValue();
        Collections.sort(list);
        int[] ints = new int[n];
        for (int i = 0; i < n; i++) ints[i] = keys[i].intValue();
        Arrays.sort(ints);
        sum += ((Integer) list.get(n / 2)).intValue() + ints[n / 3];
        return sum;
    }
}

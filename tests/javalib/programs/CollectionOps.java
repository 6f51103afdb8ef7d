import java.util.*;

/**
 * Seeded operations on every list, set and map, each checked against a simple model (an array of
 * slots, a sorted array), printed so that the runs compare too.
 */
public class CollectionOps {
    static int failures = 0;
    static void check(boolean ok, String what) {
        if (!ok && failures++ < 20) System.out.println("MISMATCH " + what);
    }

    public static void main(String[] args) {
        Random r = new Random(4);
        List[] lists = {new ArrayList(), new LinkedList(), new Vector(), new Stack()};
        for (int l = 0; l < lists.length; l++) {
            List list = lists[l];
            Object[] model = new Object[2000];
            int size = 0;
            for (int op = 0; op < 3000; op++) {
                int kind = r.nextInt(6);
                Integer v = new Integer(r.nextInt(50));
                if (kind <= 1 || size == 0) {
                    int at = r.nextInt(size + 1);
                    list.add(at, v);
                    System.arraycopy(model, at, model, at + 1, size - at);
                    model[at] = v;
                    size++;
                } else if (kind == 2) {
                    int at = r.nextInt(size);
                    Object removed = list.remove(at);
                    check(removed.equals(model[at]), "remove " + at);
                    System.arraycopy(model, at + 1, model, at, size - at - 1);
                    size--;
                } else if (kind == 3) {
                    int at = r.nextInt(size);
                    check(list.set(at, v).equals(model[at]), "set");
                    model[at] = v;
                } else if (kind == 4) {
                    int expect = -1, last = -1;
                    for (int i = 0; i < size; i++) if (model[i].equals(v)) { if (expect < 0) expect = i; last = i; }
                    check(list.indexOf(v) == expect && list.lastIndexOf(v) == last, "indexOf");
                } else {
                    check(list.size() == size && list.contains(v) == (list.indexOf(v) >= 0), "size/contains");
                }
            }
            check(list.equals(Arrays.asList(subArray(model, size))), "equals model");
            check(list.hashCode() == Arrays.asList(subArray(model, size)).hashCode(), "hashCode model");
            List sub = list.subList(3, 40);
            sub.remove(0);
            sub.add(new Integer(-1));
            ListIterator it = list.listIterator(list.size());
            int back = 0;
            while (it.hasPrevious()) { it.previous(); back++; }
            check(back == list.size(), "list iterator backwards");
            for (Iterator i = list.iterator(); i.hasNext();) if (((Integer) i.next()).intValue() % 3 == 0) i.remove();
            System.out.println(list.getClass().getName() + " " + list.size() + " " + list.hashCode() + " " + list.subList(0, 10));
            try {
                for (Iterator i = list.iterator(); i.hasNext();) { i.next(); list.add(new Integer(1)); }
                System.out.println("no fail-fast");
            } catch (ConcurrentModificationException e) {
                System.out.println("fail-fast ok");
            }
            Collections.sort(list);
            System.out.println("sorted " + list.subList(0, 12) + " max " + Collections.max(list) + " min " + Collections.min(list)
                + " search " + Collections.binarySearch(list, new Integer(25)));
            Collections.reverse(list);
            Collections.shuffle(list, new Random(5));
            Collections.rotate(list, 7);
            System.out.println("shuffled " + list.subList(0, 12));
        }

        Map[] maps = {new HashMap(), new TreeMap(), new LinkedHashMap(), new Hashtable(), new TreeMap(Collections.reverseOrder())};
        for (int m = 0; m < maps.length; m++) {
            Map map = maps[m];
            Integer[] keys = new Integer[300];
            Integer[] values = new Integer[300];
            for (int op = 0; op < 4000; op++) {
                int k = r.nextInt(300);
                Integer key = new Integer(k * 7919 % 1000);
                int kind = r.nextInt(4);
                if (kind <= 1) {
                    Integer value = new Integer(r.nextInt(1000));
                    Object old = map.put(key, value);
                    check(old == null ? values[k] == null : old.equals(values[k]), "put");
                    keys[k] = key;
                    values[k] = value;
                } else if (kind == 2) {
                    Object old = map.remove(key);
                    check(old == null ? values[k] == null : old.equals(values[k]), "remove");
                    keys[k] = null;
                    values[k] = null;
                } else {
                    Object got = map.get(key);
                    check(got == null ? values[k] == null : got.equals(values[k]), "get");
                }
            }
            int count = 0;
            for (int i = 0; i < 300; i++) if (keys[i] != null) count++;
            check(map.size() == count, "map size");
            System.out.println(map.getClass().getName() + " " + map.size() + " " + map.hashCode());
            System.out.println(shortText(map.toString()));
            for (Iterator i = map.entrySet().iterator(); i.hasNext();) {
                Map.Entry e = (Map.Entry) i.next();
                if (((Integer) e.getKey()).intValue() % 2 == 0) i.remove();
            }
            System.out.println("after removal " + map.size() + " " + map.equals(new HashMap(map)) + " " + new HashMap(map).equals(map));
            try {
                for (Iterator i = map.keySet().iterator(); i.hasNext();) { i.next(); map.put(new Integer(-5 - map.size()), ""); }
                System.out.println("no fail-fast");
            } catch (ConcurrentModificationException e) {
                System.out.println("fail-fast ok");
            }
        }

        TreeMap tree = new TreeMap();
        for (int i = 0; i < 100; i++) tree.put(new Integer(i * 3), "v" + i);
        SortedMap sub = tree.subMap(new Integer(30), new Integer(60));
        System.out.println(sub + " " + sub.firstKey() + " " + sub.lastKey() + " " + tree.headMap(new Integer(10)) + " " + tree.tailMap(new Integer(290)));
        try {
            tree.put("text", "x");
        } catch (ClassCastException e) {
            System.out.println("ClassCastException, size still " + tree.size() + " " + tree.firstKey() + " " + tree.lastKey());
        }
        TreeMap strict = new TreeMap(new Comparator() {
            public int compare(Object a, Object b) {
                if (a.equals("bad") || b.equals("bad")) throw new IllegalArgumentException("refused");
                return ((String) a).compareTo((String) b);
            }
        });
        strict.put("b", "1");
        strict.put("a", "2");
        try {
            strict.put("bad", "3");
        } catch (IllegalArgumentException e) {
            System.out.println("comparator refused: " + strict + " " + strict.size());
        }
        TreeSet set = new TreeSet(Arrays.asList(new Object[] {"pear", "apple", "fig", "kiwi", "apple"}));
        System.out.println(set + " " + set.headSet("fig") + " " + set.tailSet("fig") + " " + set.first() + " " + set.last());
        Set hs = new HashSet();
        for (int i = 0; i < 50; i++) hs.add("s" + (i * 37 % 101));
        System.out.println(hs);
        LinkedHashMap lru = new LinkedHashMap(16, 0.75f, true) {
            protected boolean removeEldestEntry(Map.Entry eldest) { return size() > 4; }
        };
        for (int i = 0; i < 8; i++) {
            lru.put(new Integer(i), "x" + i);
            lru.get(new Integer(i / 2));
        }
        System.out.println(lru);
        System.out.println(Collections.nCopies(3, "ab") + " " + Collections.singletonMap("k", "v") + " " + Collections.EMPTY_LIST);
        int[] ints = new int[500];
        double[] doubles = new double[500];
        for (int i = 0; i < ints.length; i++) { ints[i] = r.nextInt(1000) - 500; doubles[i] = r.nextDouble() - 0.5; }
        doubles[3] = Double.NaN; doubles[4] = -0.0; doubles[5] = 0.0;
        Arrays.sort(ints);
        Arrays.sort(doubles);
        System.out.println(ints[0] + " " + ints[250] + " " + ints[499] + " " + Arrays.binarySearch(ints, ints[77]) + " " + doubles[0] + " " + doubles[498] + " " + doubles[499]);
        System.out.println(failures == 0 ? "model agrees" : failures + " mismatches");
    }
    static String shortText(String s) { return s.length() > 300 ? s.substring(0, 300) : s; }
    static Object[] subArray(Object[] a, int n) {
        Object[] b = new Object[n];
        System.arraycopy(a, 0, b, 0, n);
        return b;
    }
}

package java.util;

/** A bundle whose contents are pairs of a key and an object. */
public abstract class ListResourceBundle extends ResourceBundle {
    private HashMap table;

    public ListResourceBundle() {}

    protected abstract Object[][] getContents();

    public final Object handleGetObject(String key) {
        if (key == null) throw new NullPointerException();
        return table().get(key);
    }

    /** The keys of this bundle and of its parents, each once. */
    public Enumeration getKeys() { return keysOf(this, table().keySet()); }

    private synchronized HashMap table() {
        if (table == null) {
            Object[][] contents = getContents();
            HashMap t = new HashMap(contents.length * 2 + 1);
            for (int i = 0; i < contents.length; i++) {
                if (contents[i][0] == null || contents[i][1] == null) throw new NullPointerException();
                t.put(contents[i][0], contents[i][1]);
            }
            table = t;
        }
        return table;
    }

    static Enumeration keysOf(ResourceBundle bundle, Set own) {
        LinkedHashSet keys = new LinkedHashSet(own);
        if (bundle.parent != null)
            for (Enumeration e = bundle.parent.getKeys(); e.hasMoreElements();) keys.add(e.nextElement());
        return Collections.enumeration(keys);
    }
}

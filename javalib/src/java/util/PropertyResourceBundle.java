package java.util;

import java.io.IOException;
import java.io.InputStream;

/** A bundle read from a stream of properties. */
public class PropertyResourceBundle extends ResourceBundle {
    private final Properties table = new Properties();

    public PropertyResourceBundle(InputStream in) throws IOException { table.load(in); }

    public Object handleGetObject(String key) {
        if (key == null) throw new NullPointerException();
        return table.get(key);
    }
    public Enumeration getKeys() { return ListResourceBundle.keysOf(this, table.keySet()); }
}

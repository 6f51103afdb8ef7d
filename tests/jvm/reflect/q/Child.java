package q;

import java.lang.reflect.Field;

/** A subclass in another package: protected members only through objects of its own kind. */
public class Child extends r.Holder {
    public static Object read(Field f, Object target) throws Exception { return f.get(target); }
}

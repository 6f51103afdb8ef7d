package q;

import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Method;

/** Reflective access from another package. */
public class Peek {
    public static Object call(Method m, Object target, Object[] args) throws Exception {
        return m.invoke(target, args);
    }
    public static Object read(Field f, Object target) throws Exception { return f.get(target); }
    public static Object make(Constructor c, Object[] args) throws Exception {
        return c.newInstance(args);
    }
    /** A new instance of the class made by a class of package r for this caller. */
    public static Object create(Class c) { return r.DomainA.make(c); }
}

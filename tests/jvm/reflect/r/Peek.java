package r;

import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Method;

/** Reflective access from inside package r. */
public class Peek {
    public static Object call(Method m, Object target, Object[] args) throws Exception {
        return m.invoke(target, args);
    }
    public static Object read(Field f, Object target) throws Exception { return f.get(target); }
    public static Object make(Constructor c, Object[] args) throws Exception {
        return c.newInstance(args);
    }
}

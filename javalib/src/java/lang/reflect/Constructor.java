package java.lang.reflect;

/** A constructor; the VM fills words 1 to 5. */
public final class Constructor extends AccessibleObject implements Member {
    private Class clazz;              // 1
    private int slot;                 // 2
    private Class[] parameterTypes;   // 3
    private Class[] exceptionTypes;   // 4
    private int modifiers;            // 5

    private Constructor() {}
    public Class getDeclaringClass() { return clazz; }
    public String getName() { return clazz.getName(); }
    public int getModifiers() { return modifiers; }
    public native Object newInstance(Object[] arguments)
        throws InstantiationException, IllegalAccessException, InvocationTargetException;
}

package java.lang.reflect;

/** A method; the VM fills words 1 to 7. */
public final class Method extends AccessibleObject implements Member {
    private Class clazz;              // 1
    private int slot;                 // 2
    private String name;              // 3
    private Class returnType;         // 4
    private Class[] parameterTypes;   // 5
    private Class[] exceptionTypes;   // 6
    private int modifiers;            // 7

    private Method() {}
    public Class getDeclaringClass() { return clazz; }
    public String getName() { return name; }
    public int getModifiers() { return modifiers; }
    public Class getReturnType() { return returnType; }
    public native Object invoke(Object receiver, Object[] arguments)
        throws IllegalAccessException, InvocationTargetException;
}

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
    public Class[] getParameterTypes() { return (Class[]) parameterTypes.clone(); }
    public Class[] getExceptionTypes() { return (Class[]) exceptionTypes.clone(); }
    public boolean equals(Object obj) {
        if (!(obj instanceof Constructor)) return false;
        Constructor c = (Constructor) obj;
        return c.clazz == clazz && Modifier.sameTypes(c.parameterTypes, parameterTypes);
    }
    public int hashCode() { return clazz.getName().hashCode(); }
    public String toString() {
        StringBuffer b = new StringBuffer(Modifier.toString(modifiers));
        if (b.length() > 0) b.append(' ');
        b.append(Modifier.typeName(clazz)).append('(');
        Modifier.list(b, parameterTypes);
        b.append(')');
        if (exceptionTypes.length > 0) {
            b.append(" throws ");
            Modifier.list(b, exceptionTypes);
        }
        return b.toString();
    }
    public native Object newInstance(Object[] arguments)
        throws InstantiationException, IllegalAccessException, InvocationTargetException;
}

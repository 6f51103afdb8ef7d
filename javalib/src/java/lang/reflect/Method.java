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
    public Class[] getParameterTypes() { return (Class[]) parameterTypes.clone(); }
    public Class[] getExceptionTypes() { return (Class[]) exceptionTypes.clone(); }
    public boolean equals(Object obj) {
        if (!(obj instanceof Method)) return false;
        Method m = (Method) obj;
        return m.clazz == clazz && m.name.equals(name) && m.returnType == returnType
            && Modifier.sameTypes(m.parameterTypes, parameterTypes);
    }
    public int hashCode() { return clazz.getName().hashCode() ^ name.hashCode(); }
    public String toString() {
        StringBuffer b = new StringBuffer(Modifier.toString(modifiers));
        if (b.length() > 0) b.append(' ');
        b.append(Modifier.typeName(returnType)).append(' ').append(Modifier.typeName(clazz)).append('.').append(name);
        b.append('(');
        Modifier.list(b, parameterTypes);
        b.append(')');
        if (exceptionTypes.length > 0) {
            b.append(" throws ");
            Modifier.list(b, exceptionTypes);
        }
        return b.toString();
    }
    public native Object invoke(Object receiver, Object[] arguments)
        throws IllegalAccessException, InvocationTargetException;
}

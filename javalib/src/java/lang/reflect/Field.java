package java.lang.reflect;

/** A field; the VM fills words 1 to 5. */
public final class Field extends AccessibleObject implements Member {
    private Class clazz;     // 1
    private int slot;        // 2
    private String name;     // 3
    private Class type;      // 4
    private int modifiers;   // 5

    private Field() {}
    public Class getDeclaringClass() { return clazz; }
    public String getName() { return name; }
    public int getModifiers() { return modifiers; }
    public Class getType() { return type; }
    public native Object get(Object object) throws IllegalAccessException;
    public native void set(Object object, Object value) throws IllegalAccessException;
}

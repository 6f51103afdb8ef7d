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
    public boolean equals(Object obj) {
        if (!(obj instanceof Field)) return false;
        Field f = (Field) obj;
        return f.clazz == clazz && f.name.equals(name) && f.type == type;
    }
    public int hashCode() { return clazz.getName().hashCode() ^ name.hashCode(); }
    public String toString() {
        StringBuffer b = new StringBuffer(Modifier.toString(modifiers));
        if (b.length() > 0) b.append(' ');
        b.append(Modifier.typeName(type)).append(' ').append(Modifier.typeName(clazz)).append('.').append(name);
        return b.toString();
    }
    public native Object get(Object object) throws IllegalAccessException;
    public native boolean getBoolean(Object object) throws IllegalAccessException;
    public native byte getByte(Object object) throws IllegalAccessException;
    public native char getChar(Object object) throws IllegalAccessException;
    public native short getShort(Object object) throws IllegalAccessException;
    public native int getInt(Object object) throws IllegalAccessException;
    public native long getLong(Object object) throws IllegalAccessException;
    public native float getFloat(Object object) throws IllegalAccessException;
    public native double getDouble(Object object) throws IllegalAccessException;
    public native void set(Object object, Object value) throws IllegalAccessException;
    public native void setBoolean(Object object, boolean value) throws IllegalAccessException;
    public native void setByte(Object object, byte value) throws IllegalAccessException;
    public native void setChar(Object object, char value) throws IllegalAccessException;
    public native void setShort(Object object, short value) throws IllegalAccessException;
    public native void setInt(Object object, int value) throws IllegalAccessException;
    public native void setLong(Object object, long value) throws IllegalAccessException;
    public native void setFloat(Object object, float value) throws IllegalAccessException;
    public native void setDouble(Object object, double value) throws IllegalAccessException;
}

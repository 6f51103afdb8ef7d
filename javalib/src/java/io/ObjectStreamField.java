package java.io;

import java.lang.reflect.Field;

/** A serialisable field: name, type code and, for the local class, the reflected field. */
public class ObjectStreamField implements Comparable {
    private final String name;
    private final char type;           // read by the natives
    private final String signature;
    private Class clazz;
    private Field field;               // read by the natives; null when the local class lacks it
    private boolean unshared;
    private int offset;

    public ObjectStreamField(String name, Class type) { this(name, type, false); }

    /** A field that is written and read as an unshared object when unshared is true. */
    public ObjectStreamField(String name, Class type, boolean unshared) {
        this.unshared = unshared;
        if (name == null) throw new NullPointerException();
        this.name = name;
        this.clazz = type;
        this.signature = ObjectStreamClass.signature(type);
        this.type = signature.charAt(0);
    }

    ObjectStreamField(String name, String signature, Field field) {
        this.name = name;
        this.signature = signature;
        this.type = signature.charAt(0);
        this.field = field;
        this.clazz = field != null ? field.getType() : null;
    }

    public String getName() { return name; }
    public Class getType() { return clazz != null ? clazz : Object.class; }
    public char getTypeCode() { return type; }
    public String getTypeString() { return isPrimitive() ? null : signature; }
    public boolean isUnshared() { return unshared; }
    /** Where the field's value lies in the class's primitive data (or among its object fields). */
    public int getOffset() { return offset; }
    protected void setOffset(int offset) { this.offset = offset; }
    public boolean isPrimitive() { return type != 'L' && type != '['; }
    public int compareTo(Object obj) {
        ObjectStreamField other = (ObjectStreamField) obj;
        boolean p = isPrimitive();
        if (p != other.isPrimitive()) return p ? -1 : 1;
        return name.compareTo(other.name);
    }
    public String toString() { return signature + ' ' + name; }

    String getSignature() { return signature; }
    Field getField() { return field; }
    void setField(Field f) {
        field = f;
        clazz = f != null ? f.getType() : null;
    }
}

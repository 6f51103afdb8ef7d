package java.lang.reflect;

/** Word 0 of every reflection object: whether access checks are skipped. */
public class AccessibleObject {
    boolean override;  // 0

    protected AccessibleObject() {}
    public boolean isAccessible() { return override; }
    public void setAccessible(boolean flag) { override = flag; }
}

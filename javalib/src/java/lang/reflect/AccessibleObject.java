package java.lang.reflect;

/** Word 0 of every reflection object: whether access checks are skipped. */
public class AccessibleObject {
    boolean override;  // 0

    protected AccessibleObject() {}
    public boolean isAccessible() { return override; }
    public void setAccessible(boolean flag) { override = flag; }
    public static void setAccessible(AccessibleObject[] array, boolean flag) {
        for (int i = 0; i < array.length; i++) array[i].override = flag;
    }
}

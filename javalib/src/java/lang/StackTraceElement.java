package java.lang;

/**
 * One frame of a recorded stack. The natives set word 0 (the declaring class, dotted), word 1 (the
 * method name), word 2 (the source file or null), word 3 (the line number, -1 when unknown) and
 * word 4 (the bytecode offset when no line is known, 0x10000 standing for offset 0).
 */
public final class StackTraceElement implements java.io.Serializable {
    private String declaringClass;  // 0
    private String methodName;      // 1
    private String fileName;        // 2
    private int lineNumber;         // 3
    private int offset;             // 4

    private StackTraceElement() {}

    public String getClassName() { return declaringClass; }
    public String getMethodName() { return methodName; }
    public String getFileName() { return fileName; }
    public int getLineNumber() { return lineNumber; }
    public boolean isNativeMethod() { return lineNumber == -2; }
    public boolean equals(Object o) {
        if (o == this) return true;
        if (!(o instanceof StackTraceElement)) return false;
        StackTraceElement e = (StackTraceElement) o;
        return e.declaringClass.equals(declaringClass) && e.lineNumber == lineNumber
            && e.offset == offset && same(methodName, e.methodName) && same(fileName, e.fileName);
    }
    private static boolean same(Object a, Object b) { return a == null ? b == null : a.equals(b); }
    public int hashCode() {
        int h = 31 * declaringClass.hashCode() + (methodName == null ? 0 : methodName.hashCode());
        h = 31 * h + (fileName == null ? 0 : fileName.hashCode());
        return 31 * h + lineNumber;
    }

    public String toString() {
        String where;
        if (fileName == null)
            where = offset != 0 ? "(pc=" + (offset & 0xffff) + ")" : "(Unknown Source)";
        else if (lineNumber >= 0)
            where = "(" + fileName + ":" + lineNumber + ")";
        else
            where = offset != 0 ? "(" + fileName + ":pc=" + (offset & 0xffff) + ")" : "(" + fileName + ")";
        return declaringClass + "." + methodName + where;
    }
}

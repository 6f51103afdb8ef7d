package r;

import java.io.IOException;

/** Methods of every kind for reflective calls. */
public class Square implements Shape {
    public int size;

    public Square() { size = 1; }
    public Square(int size) { this.size = size; }
    private Square(String name) { size = name.length(); }

    public int sides() { return 4; }
    public int area() { return size * size; }
    private int secret(int x) { return x * 2; }
    public static long twice(long v) { return v * 2; }
    public static double mix(byte b, short s, char c, int i, long j, float f, double d) {
        return b + s + c + i + j + f + d;
    }
    public static float spread(float f) { return f; }
    public static boolean not(boolean z) { return !z; }
    public static String first(String a, Object b) { return a; }
    public void failChecked() throws IOException { throw new IOException("io"); }
    public void failRuntime() { throw new IllegalStateException("state"); }
    public static void nothing() {}
}

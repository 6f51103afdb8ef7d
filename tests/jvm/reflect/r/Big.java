package r;

public class Big extends Square {
    public int area() { return 100; }
}

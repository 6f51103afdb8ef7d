package r;

public class NoDefault {
    public NoDefault(int x) {}
}

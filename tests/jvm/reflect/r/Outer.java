package r;

public class Outer {
    private static class Secret {}
    public class Member {}
    protected interface Face {}
}

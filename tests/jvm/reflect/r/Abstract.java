package r;

public abstract class Abstract {
    public Abstract() {}
}

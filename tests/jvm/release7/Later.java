package t;

public class Later {
    public int value() { return 7; }
}

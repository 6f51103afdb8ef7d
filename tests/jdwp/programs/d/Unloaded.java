package d;

/** A class a test's own loader defines and then lets go, so the collector unloads it. */
public class Unloaded {
    public static int value = 7;
}

package t;

/** A class that a test loader defines and then lets go. */
public class Unloadable {
    static String text = "with statics";
    public String toString() { return "an Unloadable " + text; }
}

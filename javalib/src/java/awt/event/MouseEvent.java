package java.awt.event;

public class MouseEvent {
    public int id, x, y, modifiers;
}

package java.awt.event;

public class PaintEvent {
    public int x, y, width, height;
}

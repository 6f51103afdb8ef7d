package r;

public interface Shape {
    int CORNERS = 4;
    int sides();
}

package java.util;

/** A last-in first-out stack over a vector. */
public class Stack extends Vector {
    public Stack() {}
    public Object push(Object item) {
        addElement(item);
        return item;
    }
    public synchronized Object pop() {
        Object top = peek();
        removeElementAt(size() - 1);
        return top;
    }
    public synchronized Object peek() {
        if (size() == 0) throw new EmptyStackException();
        return elementAt(size() - 1);
    }
    public boolean empty() { return size() == 0; }
    public synchronized int search(Object o) {
        for (int i = size() - 1; i >= 0; i--)
            if (o == null ? elementAt(i) == null : o.equals(elementAt(i))) return size() - i;
        return -1;
    }
}

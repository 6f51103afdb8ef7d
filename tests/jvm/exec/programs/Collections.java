// Vector, Stack, Hashtable and Random of the class library, and short-lived objects (as many as
// the heap holds without a collector).
import java.util.Enumeration;
import java.util.EmptyStackException;
import java.util.Hashtable;
import java.util.Random;
import java.util.Stack;
import java.util.Vector;

public class Collections {
    public static void main(String[] args) {
        Vector v = new Vector(2);
        for (int i = 0; i < 25; i++) v.addElement("e" + i);
        v.insertElementAt("first", 0);
        v.removeElementAt(5);
        v.setElementAt("changed", 10);
        System.out.println("vector " + v.size() + " " + v.elementAt(0) + " " + v.elementAt(5) + " "
                           + v.elementAt(10) + " " + v.lastElement() + " " + v.indexOf("e7") + " "
                           + v.contains("e4") + " " + v.removeElement("e9"));
        StringBuffer b = new StringBuffer();
        for (Enumeration e = v.elements(); e.hasMoreElements();) b.append(e.nextElement()).append(' ');
        System.out.println(b.toString());
        try {
            v.elementAt(100);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("vector index " + e.getClass().getName());
        }
        Stack s = new Stack();
        for (int i = 0; i < 5; i++) s.push(new Integer(i * i));
        System.out.println("stack " + s.peek() + " " + s.search(new Integer(4)) + " " + s.pop() + " "
                           + s.pop() + " " + s.size() + " " + s.empty());
        while (!s.empty()) s.pop();
        try {
            s.pop();
        } catch (EmptyStackException e) {
            System.out.println("stack empty " + e.getClass().getName());
        }
        Hashtable h = new Hashtable();
        for (int i = 0; i < 500; i++) h.put("key" + i, new Integer(i));
        for (int i = 0; i < 500; i += 3) h.remove("key" + i);
        h.put("key1", new Integer(-1));
        long keySum = 0, valueSum = 0;
        for (Enumeration e = h.keys(); e.hasMoreElements();)
            keySum += ((String) e.nextElement()).hashCode();
        for (Enumeration e = h.elements(); e.hasMoreElements();)
            valueSum += ((Integer) e.nextElement()).intValue();
        System.out.println("hashtable " + h.size() + " " + h.get("key1") + " " + h.get("key3") + " "
                           + h.containsKey("key4") + " " + h.contains(new Integer(5)) + " " + keySum
                           + " " + valueSum);
        Random r = new Random(42);
        StringBuffer rb = new StringBuffer();
        for (int i = 0; i < 5; i++) rb.append(r.nextInt()).append(' ');
        for (int i = 0; i < 5; i++) rb.append(r.nextInt(100)).append(' ');
        for (int i = 0; i < 3; i++) rb.append(r.nextInt(64)).append(' ');
        rb.append(r.nextLong()).append(' ').append(r.nextBoolean());
        System.out.println("random " + rb.toString());
        System.out.println("abs " + Math.abs(-5) + " " + Math.abs(Long.MIN_VALUE) + " "
                           + Float.floatToRawIntBits(Math.abs(-0.0f)) + " " + Math.max(3L, -4L));
        long total = 0;
        for (int i = 0; i < 100000; i++) {
            Integer boxed = new Integer(i);
            total += boxed.intValue();
        }
        System.out.println("short-lived " + total);
    }
}

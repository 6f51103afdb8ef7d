package javax.comm;

public interface SerialPortEventListener extends java.util.EventListener {
    void serialEvent(SerialPortEvent ev);
}

package javax.comm;

import java.util.TooManyListenersException;

/** An RS-232 style serial port. */
public abstract class SerialPort extends CommPort {
    public static final int DATABITS_5 = 5, DATABITS_6 = 6, DATABITS_7 = 7, DATABITS_8 = 8;
    public static final int STOPBITS_1 = 1, STOPBITS_2 = 2, STOPBITS_1_5 = 3;
    public static final int PARITY_NONE = 0, PARITY_ODD = 1, PARITY_EVEN = 2, PARITY_MARK = 3,
                            PARITY_SPACE = 4;
    public static final int FLOWCONTROL_NONE = 0, FLOWCONTROL_RTSCTS_IN = 1,
                            FLOWCONTROL_RTSCTS_OUT = 2, FLOWCONTROL_XONXOFF_IN = 4,
                            FLOWCONTROL_XONXOFF_OUT = 8;

    public SerialPort() {}

    public abstract int getBaudRate();
    public abstract int getDataBits();
    public abstract int getStopBits();
    public abstract int getParity();
    public abstract void sendBreak(int millis);
    public abstract void setFlowControlMode(int flowcontrol) throws UnsupportedCommOperationException;
    public abstract int getFlowControlMode();
    public abstract void setSerialPortParams(int baudrate, int dataBits, int stopBits, int parity)
        throws UnsupportedCommOperationException;
    public abstract void setDTR(boolean dtr);
    public abstract boolean isDTR();
    public abstract void setRTS(boolean rts);
    public abstract boolean isRTS();
    public abstract boolean isCTS();
    public abstract boolean isDSR();
    public abstract boolean isRI();
    public abstract boolean isCD();
    public abstract void addEventListener(SerialPortEventListener lsnr) throws TooManyListenersException;
    public abstract void removeEventListener();
    public abstract void notifyOnDataAvailable(boolean enable);
    public abstract void notifyOnOutputEmpty(boolean enable);
    public abstract void notifyOnCTS(boolean enable);
    public abstract void notifyOnDSR(boolean enable);
    public abstract void notifyOnRingIndicator(boolean enable);
    public abstract void notifyOnCarrierDetect(boolean enable);
    public abstract void notifyOnOverrunError(boolean enable);
    public abstract void notifyOnParityError(boolean enable);
    public abstract void notifyOnFramingError(boolean enable);
    public abstract void notifyOnBreakInterrupt(boolean enable);
}

package java.io;

public class OptionalDataException extends ObjectStreamException {
    public int length;
    public boolean eof;

    OptionalDataException(int length) {
        eof = false;
        this.length = length;
    }
    OptionalDataException(boolean end) {
        length = 0;
        eof = end;
    }
}

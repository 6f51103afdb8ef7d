package r;

/** One field of every type, read and written through reflection. */
public class Holder {
    public boolean z = true;
    public byte b = -2;
    public char c = '\uffff';
    public short s = -300;
    public int i = -70000;
    public long j = -5000000000L;
    public float f = 1.5f;
    public double d = -2.25;
    public String text = "t";
    public Object any;
    public final int fixed = 7;
    public static int counter = 1;
    private int hidden = 3;
    protected int guarded = 4;
    int packaged = 5;

    public int hidden() { return hidden; }
}

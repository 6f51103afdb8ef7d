import java.lang.reflect.Array;

/** java.lang.reflect.Array natives: typed reads and writes with widening, boxes, new arrays. */
public class ArrayTest {
    static final String[] TYPES = {"boolean", "byte", "char", "short", "int", "long", "float", "double"};

    static Object array(int type) {
        switch (type) {
        case 0: return new boolean[] {true};
        case 1: return new byte[] {-1};
        case 2: return new char[] {'\uffff'};
        case 3: return new short[] {-2};
        case 4: return new int[] {-3};
        case 5: return new long[] {-4L << 40};
        case 6: return new float[] {1.5f};
        default: return new double[] {2.25};
        }
    }

    /** The element read as type get, or the exception's class. */
    static String read(Object a, int get) {
        try {
            switch (get) {
            case 0: return String.valueOf(Array.getBoolean(a, 0));
            case 1: return String.valueOf(Array.getByte(a, 0));
            case 2: return String.valueOf((int) Array.getChar(a, 0));
            case 3: return String.valueOf(Array.getShort(a, 0));
            case 4: return String.valueOf(Array.getInt(a, 0));
            case 5: return String.valueOf(Array.getLong(a, 0));
            case 6: return Long.toString(Float.floatToIntBits(Array.getFloat(a, 0)));
            default: return Long.toString(Double.doubleToLongBits(Array.getDouble(a, 0)));
            }
        } catch (IllegalArgumentException e) {
            return "IAE " + e.getMessage();
        }
    }

    static String f(float x) { return Long.toString(Float.floatToIntBits(x)); }
    static String d(double x) { return Long.toString(Double.doubleToLongBits(x)); }

    static void reads() {
        String m = "IAE array element type mismatch";
        // rows: array type; columns: getBoolean ... getDouble
        String[][] want = {
            {"true", m, m, m, m, m, m, m},
            {m, "-1", m, "-1", "-1", "-1", f(-1), d(-1)},
            {m, m, "65535", m, "65535", "65535", f(65535), d(65535)},
            {m, m, m, "-2", "-2", "-2", f(-2), d(-2)},
            {m, m, m, m, "-3", "-3", f(-3), d(-3)},
            {m, m, m, m, m, String.valueOf(-4L << 40), f((float) (-4L << 40)), d((double) (-4L << 40))},
            {m, m, m, m, m, m, f(1.5f), d(1.5)},
            {m, m, m, m, m, m, m, d(2.25)},
        };
        for (int type = 0; type < 8; type++)
            for (int get = 0; get < 8; get++)
                Check.eq("get" + TYPES[get] + " of " + TYPES[type] + "[]", read(array(type), get), want[type][get]);
        Check.eq("getInt of a String[]", read(new String[] {"s"}, 4), m);
        Check.eq("get on byte[] boxes", Array.get(new byte[] {-1}, 0).equals(new Byte((byte) -1)), true);
        Check.eq("get on char[] boxes", Array.get(new char[] {'\uffff'}, 0).equals(new Character('\uffff')), true);
        Check.eq("get on long[] boxes", Array.get(new long[] {1L << 33}, 0).equals(new Long(1L << 33)), true);
        Check.eq("get on double[] boxes", ((Double) Array.get(new double[] {-0.5}, 0)).doubleValue() == -0.5, true);
        Check.eq("get on boolean[] boxes", ((Boolean) Array.get(new boolean[] {true}, 0)).booleanValue(), true);
        String s = "same";
        Check.same("get on a reference array", Array.get(new Object[] {s}, 0), s);
    }

    static Throwable raised(Object a, int index) {
        try {
            Array.getInt(a, index);
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    static void checks() {
        Check.raised("getInt(a, -1)", raised(new int[2], -1), "java.lang.ArrayIndexOutOfBoundsException", "-1");
        Check.raised("getInt(a, length)", raised(new int[2], 2), "java.lang.ArrayIndexOutOfBoundsException", "2");
        Check.raised("getInt(null, 0)", raised(null, 0), "java.lang.NullPointerException", null);
        Check.raised("getInt(no array, 0)", raised("text", 0), "java.lang.IllegalArgumentException",
                "argument is not an array");
        Check.raised("bad index before type", raised(new long[1], 5), "java.lang.ArrayIndexOutOfBoundsException", "5");
        Check.eq("getLength", Array.getLength(new short[7]), 7);
        Throwable t = null;
        try {
            Array.getLength(new Object());
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("getLength(no array)", t, "java.lang.IllegalArgumentException", "argument is not an array");
        t = null;
        try {
            Array.getLength(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("getLength(null)", t, "java.lang.NullPointerException", null);
    }

    static String set(Object a, Object value) {
        try {
            Array.set(a, 0, value);
            return "stored";
        } catch (Throwable e) {
            return e.getClass().getName() + ": " + e.getMessage();
        }
    }

    static void writes() {
        int[] ints = {0};
        Check.eq("set Short into int[]", set(ints, new Short((short) -9)), "stored");
        Check.eq("widened", ints[0], -9);
        Check.eq("set Character into int[]", set(ints, new Character('\uffff')), "stored");
        Check.eq("char widens unsigned", ints[0], 65535);
        Check.eq("set Long into int[]", set(ints, new Long(1)),
                "java.lang.IllegalArgumentException: array element type mismatch");
        Check.eq("set null into int[]", set(ints, null), "java.lang.NullPointerException: null");
        Check.eq("set String into int[]", set(ints, "1"),
                "java.lang.IllegalArgumentException: unwrapping conversion failed");
        Check.eq("int[] unchanged", ints[0], 65535);
        String[] strings = {"x"};
        Check.eq("set Integer into String[]", set(strings, new Integer(1)),
                "java.lang.IllegalArgumentException: array element type mismatch");
        Check.eq("set null into String[]", set(strings, null), "stored");
        Check.eq("null stored", strings[0] == null, true);
        Object[] objects = {null};
        Check.eq("set Integer into Object[]", set(objects, new Integer(2)), "stored");
        double[] doubles = {0};
        Check.eq("set Float into double[]", set(doubles, new Float(0.5f)), "stored");
        Check.eq("float widened", doubles[0] == 0.5, true);
        Check.eq("set Boolean into double[]", set(doubles, Boolean.TRUE == null ? null : new Boolean(true)),
                "java.lang.IllegalArgumentException: array element type mismatch");
        float[] floats = {0};
        Check.eq("set Long into float[]", set(floats, new Long((1L << 40) + 1)), "stored");
        Check.eq("long to float rounds", floats[0] == (float) ((1L << 40) + 1), true);
        byte[] bytes = {0};
        Check.eq("set Short into byte[]", set(bytes, new Short((short) 1)),
                "java.lang.IllegalArgumentException: array element type mismatch");

        long[] longs = {0};
        Array.setByte(longs, 0, (byte) -1);
        Check.eq("setByte widens to long", longs[0], -1);
        Array.setChar(longs, 0, '\uffff');
        Check.eq("setChar widens unsigned", longs[0], 65535);
        Array.setInt(doubles, 0, -7);
        Check.eq("setInt into double[]", doubles[0] == -7.0, true);
        Array.setLong(floats, 0, 3);
        Check.eq("setLong into float[]", floats[0] == 3.0f, true);
        Array.setDouble(doubles, 0, 0.125);
        Check.eq("setDouble", doubles[0] == 0.125, true);
        Array.setFloat(doubles, 0, 0.25f);
        Check.eq("setFloat into double[]", doubles[0] == 0.25, true);
        boolean[] flags = {false};
        Array.setBoolean(flags, 0, true);
        Check.eq("setBoolean", flags[0], true);
        short[] shorts = {0};
        Array.setShort(shorts, 0, (short) -300);
        Check.eq("setShort", shorts[0], -300);
        String m = "array element type mismatch";
        String[] refused = new String[8];
        try { Array.setBoolean(ints, 0, true); } catch (IllegalArgumentException e) { refused[0] = e.getMessage(); }
        try { Array.setByte(new char[1], 0, (byte) 1); } catch (IllegalArgumentException e) { refused[1] = e.getMessage(); }
        try { Array.setChar(shorts, 0, 'c'); } catch (IllegalArgumentException e) { refused[2] = e.getMessage(); }
        try { Array.setShort(bytes, 0, (short) 1); } catch (IllegalArgumentException e) { refused[3] = e.getMessage(); }
        try { Array.setInt(shorts, 0, 1); } catch (IllegalArgumentException e) { refused[4] = e.getMessage(); }
        try { Array.setLong(ints, 0, 1); } catch (IllegalArgumentException e) { refused[5] = e.getMessage(); }
        try { Array.setFloat(longs, 0, 1); } catch (IllegalArgumentException e) { refused[6] = e.getMessage(); }
        try { Array.setDouble(floats, 0, 1); } catch (IllegalArgumentException e) { refused[7] = e.getMessage(); }
        for (int i = 0; i < refused.length; i++) Check.eq("narrowing set " + i + " refused", refused[i], m);
        Check.eq("refused sets store nothing", ints[0] + shorts[0] + longs[0], 65535 - 300 + 65535);
    }

    static String make(Class c, int length) {
        try {
            Object a = Array.newInstance(c, length);
            return a.getClass().getName() + " " + Array.getLength(a);
        } catch (Throwable e) {
            return e.getClass().getName() + ": " + e.getMessage();
        }
    }

    static String make(Class c, int[] dims) {
        try {
            Object a = Array.newInstance(c, dims);
            return a.getClass().getName() + " " + Array.getLength(a);
        } catch (Throwable e) {
            return e.getClass().getName() + ": " + e.getMessage();
        }
    }

    static String brackets(int n) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++) b.append('[');
        return b.toString();
    }

    static void creation() {
        Check.eq("newArray(int, 0)", make(int.class, 0), "[I 0");
        Check.eq("newArray(String, 3)", make(String.class, 3), "[Ljava.lang.String; 3");
        Check.eq("newArray(String, -1)", make(String.class, -1), "java.lang.NegativeArraySizeException: null");
        Check.eq("newArray(null, 1)", make(null, 1), "java.lang.NullPointerException: null");
        Check.eq("newArray(void, 1)", make(void.class, 1), "java.lang.IllegalArgumentException: null");
        String[] s = (String[]) Array.newInstance(String.class, 2);
        Object[] o = s;
        boolean refused = false;
        try {
            o[0] = new Integer(1);
        } catch (ArrayStoreException e) {
            refused = true;
        }
        Check.eq("a new String[] knows its element class", refused, true);
        Check.eq("newArray(int[], 2)", make(int[].class, 2), "[[I 2");
        Check.eq("huge newArray", make(int.class, Integer.MAX_VALUE), "java.lang.OutOfMemoryError: null");
        Check.eq("multiNewArray(int, {})", make(int.class, new int[0]),
                "java.lang.IllegalArgumentException: zero dimensions");
        int[][] grid = (int[][]) Array.newInstance(int.class, new int[] {2, 3});
        Check.eq("int[2][3]", grid.length + " " + grid[0].length + " " + grid[1].length, "2 3 3");
        grid[1][2] = 5;
        Check.eq("rows apart", grid[0][2], 0);
        String[][][] cube = (String[][][]) Array.newInstance(String.class, new int[] {1, 2, 0});
        Check.eq("String[1][2][0]", cube[0].length + " " + cube[0][1].length, "2 0");
        Check.eq("multiNewArray negative", make(int.class, new int[] {2, -1}), "java.lang.NegativeArraySizeException: null");
        Check.eq("multiNewArray null class", make(null, new int[] {2, 2}), "java.lang.NullPointerException: null");
        Check.eq("multiNewArray null dimensions", make(int.class, (int[]) null), "java.lang.NullPointerException: null");
        Object[][] rows = (Object[][]) Array.newInstance(Object[].class, new int[] {2});
        Check.eq("component of array class", rows.getClass().getName(), "[[Ljava.lang.Object;");
        Class deep = int.class;
        for (int i = 0; i < 254; i++) deep = Array.newInstance(deep, 0).getClass();
        Check.eq("254 dimensions", deep.getName(), brackets(254) + "I");
        Check.eq("newArray to 255 dimensions", make(deep, 1), brackets(255) + "I 1");
        Class deepest = Array.newInstance(deep, 0).getClass();
        Check.eq("newArray past 255", make(deepest, 1), "java.lang.IllegalArgumentException: too many dimensions");
        Check.eq("multiNewArray past 255", make(deep, new int[] {1, 1}),
                "java.lang.IllegalArgumentException: too many dimensions");
        Check.eq("multiNewArray of a 255-character signature", make(deep, new int[] {1}),
                "java.lang.InternalError: signature overflow");
        Check.eq("multiNewArray to 253", make(Array.newInstance(int.class, new int[251]).getClass(), new int[] {1, 1}),
                brackets(253) + "I 1");
        Check.eq("multiNewArray of 252 ints", make(int.class, new int[252]), "java.lang.InternalError: signature overflow");
    }

    public static void main(String[] args) {
        reads();
        checks();
        writes();
        creation();
        Check.done();
    }
}

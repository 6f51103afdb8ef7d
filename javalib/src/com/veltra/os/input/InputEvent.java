package com.veltra.os.input;

/** One key or pointer event: the nine words of the kernel's input event. */
public final class InputEvent {
    public static final int KEY_PRESS = 401;
    public static final int KEY_RELEASE = 402;
    public static final int KEY_REPEAT = 403;
    public static final int POINTER_CLICK = 500;
    public static final int POINTER_PRESS = 501;
    public static final int POINTER_RELEASE = 502;
    public static final int POINTER_MOVE = 503;
    public static final int POINTER_DRAG = 506;
    /** A request of the memory manager to free memory (its code in the key code). */
    public static final int MEMORY_REQUEST = 0;

    private int timeLow, timeHigh; // 0, 1: 6.5 MHz ticks
    private int type;              // 2
    private int clickCount;        // 3
    private int state;             // 4: modifiers and buttons
    private int keyCode;           // 5
    private int character;         // 6
    private int x, y;              // 7, 8

    public InputEvent() {}

    public InputEvent(int type, int keyCode, int character) {
        this.type = type;
        this.keyCode = keyCode;
        this.character = character;
    }

    public long getTime() { return (timeLow & 0xFFFFFFFFL) | (long) timeHigh << 32; }
    public void setTime(long ticks) {
        timeLow = (int) ticks;
        timeHigh = (int) (ticks >>> 32);
    }
    public int getType() { return type; }
    public int getClickCount() { return clickCount; }
    public int getState() { return state; }
    public int getKeyCode() { return keyCode; }
    public int getCharacter() { return character; }
    public int getX() { return x; }
    public int getY() { return y; }

    public boolean isKey() { return type >= KEY_PRESS && type <= KEY_REPEAT; }

    public void copyFrom(InputEvent e) {
        timeLow = e.timeLow;
        timeHigh = e.timeHigh;
        type = e.type;
        clickCount = e.clickCount;
        state = e.state;
        keyCode = e.keyCode;
        character = e.character;
        x = e.x;
        y = e.y;
    }

    public String toString() {
        return "InputEvent[type=" + type + ",code=0x" + Integer.toHexString(keyCode) + ",char=0x"
            + Integer.toHexString(character) + ",x=" + x + ",y=" + y + "]";
    }
}

package com.veltra.os.input;

public interface KeyListener {
    /** A key press, release or repeat; a pointer event for the pointer listeners. */
    void input(InputEvent event);
}

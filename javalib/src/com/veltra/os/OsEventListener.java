package com.veltra.os;

public interface OsEventListener {
    void osEvent(OsEvent event);
}

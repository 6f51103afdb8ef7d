package com.veltra.core;

/** An Init that reports how main was called and then throws. */
public final class Init {
    public static void main(String[] args) {
        t.Log.say(args == null ? "main: null arguments" : "main: an argument array");
        t.Log.say("main: thread " + Thread.currentThread().getName() + " in "
                  + Thread.currentThread().getThreadGroup().getName());
        throw new RuntimeException("from main");
    }
}

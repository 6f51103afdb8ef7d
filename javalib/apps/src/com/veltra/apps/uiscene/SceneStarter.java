package com.veltra.apps.uiscene;

import com.veltra.apps.suite.SuiteWindow;
import com.veltra.core.Log;
import com.veltra.hw.vid.NativeDisplay;
import com.veltra.svc.klvn.BrowserSuite;

/**
 * Starts the browser suite when the boot names one of the toolkit's demo scenes, which the
 * suite then shows in place of the browser; without one it does nothing. The suite's window
 * (the frame buffer pushed to the panel, the keypad's keys to the suite) stays open while
 * the program runs.
 */
public final class SceneStarter {
    private SceneStarter() {}

    public static void main(String[] args) throws InterruptedException {
        String scene = BrowserSuite.bootScene();
        if (scene.length() == 0) return;
        new SuiteWindow(new NativeDisplay(), SuiteWindow.NO_CLOSE_KEY).open();
        Log.line("uiscene: " + scene + " shown");
        for (;;) Thread.sleep(60000); // the program lives as long as its window
    }
}

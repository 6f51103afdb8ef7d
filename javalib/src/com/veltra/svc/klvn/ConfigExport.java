package com.veltra.svc.klvn;

/** The browser suite's settings as two parallel arrays, filled by ConfigManager.exportAllConfig. */
public class ConfigExport {
    public String[] keys;
    public String[] values;
}

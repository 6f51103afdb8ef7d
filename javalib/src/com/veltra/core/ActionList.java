package com.veltra.core;

/**
 * The actions of a permission: names separated by commas, in any case, with white space around
 * them and at most one comma before the first.
 */
public final class ActionList {
    private ActionList() {}

    /**
     * Bit i set for each names[i] the list holds; IllegalArgumentException "invalid permission: "
     * for a word that is no action or a comma out of place, "invalid actions mask" for none.
     */
    public static int mask(String actions, String[] names) {
        if (actions == null) throw new IllegalArgumentException("invalid actions mask");
        String list = actions.trim();
        if (list.startsWith(",")) list = list.substring(1);
        int mask = 0;
        if (list.trim().length() > 0) {
            int from = 0;
            for (;;) {
                int comma = list.indexOf(',', from);
                String word = (comma < 0 ? list.substring(from) : list.substring(from, comma)).trim();
                int bit = -1;
                for (int i = 0; i < names.length; i++)
                    if (word.equalsIgnoreCase(names[i])) bit = i;
                if (bit < 0) throw new IllegalArgumentException("invalid permission: " + actions);
                mask |= 1 << bit;
                if (comma < 0) break;
                from = comma + 1;
            }
        }
        if (mask == 0) throw new IllegalArgumentException("invalid actions mask");
        return mask;
    }
}

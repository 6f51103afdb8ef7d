package com.veltra.os.powermgmt;

/**
 * The kernel's power policies: rules that put devices into power levels when another device has
 * reached a level or has been idle long enough. A policy is the number the create calls answer.
 */
public class PolicyManager {
    /** A device at a level (0-100), or idle for idle seconds (0: on entering the level). */
    public static final class PolicyCondition {
        private final int deviceId;
        private final int state;
        private final int idle;

        public PolicyCondition(int deviceId, int state, int idle) {
            this.deviceId = deviceId;
            this.state = state;
            this.idle = idle;
        }
    }

    /** A device to be put at a level. */
    public static final class PolicyAction {
        private final int deviceId;
        private final int state;

        public PolicyAction(int deviceId, int state) {
            this.deviceId = deviceId;
            this.state = state;
        }
    }

    /** A policy of one condition, enabled; 0 on failure. */
    public native int createPolicy(PolicyCondition condition, PolicyAction[] actions);
    /** A policy that fires when all the conditions hold, enabled; 0 on failure. */
    public native int createCompositePolicy(PolicyCondition[] conditions, PolicyAction[] actions);
    public native boolean enablePolicy(int policy);
    public native boolean disablePolicy(int policy);
    public native boolean deletePolicy(int policy);
    public native boolean resetPolicy(int policy);
    /** Prints every policy on the standard output. */
    public native void walkPolicies();
}

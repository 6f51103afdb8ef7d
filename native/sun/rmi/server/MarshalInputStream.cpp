// sun.rmi.server.MarshalInputStream.latestUserDefinedLoader (JNI convention, static): the loader
// of the innermost frame whose class a class loader defined.
#include "jvm/runtime/jni/vminterface.h"
#include "native/stub_preamble.h"

extern "C" JniRef marshalinputstream_latestUserDefinedLoader(ExecEnv* env, JniRef) {
    return vm_latestUserDefinedLoader(env);
}
NATIVE_JNI("sun/rmi/server/MarshalInputStream", "latestUserDefinedLoader",
           "()Ljava/lang/ClassLoader;", marshalinputstream_latestUserDefinedLoader);

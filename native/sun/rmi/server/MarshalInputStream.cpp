// sun.rmi.server.MarshalInputStream.latestUserDefinedLoader (JNI convention, static): the loader
// of the innermost frame whose class a class loader defined.
#include "jvm/runtime/classresolver.h"
#include "native/stub_preamble.h"

extern "C" JniRef marshalinputstream_latestUserDefinedLoader(ExecEnv* env, JniRef) {
    for (JavaFrame* f = env_frame(env); f; f = word_ptr<JavaFrame>(f->previous)) {
        auto* m = word_ptr<VmMethod>(f->method);
        if (m && class_loader(word_ptr<ObjHandle>(m->clazz)))
            return jni_newLocalRef(env, class_loader(word_ptr<ObjHandle>(m->clazz)));
    }
    return nullptr;
}
NATIVE_JNI("sun/rmi/server/MarshalInputStream", "latestUserDefinedLoader",
           "()Ljava/lang/ClassLoader;", marshalinputstream_latestUserDefinedLoader);

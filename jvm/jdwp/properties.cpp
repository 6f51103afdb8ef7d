// Reading the agent's system properties once.
#include "jvm/jdwp/properties.h"

#include "jvm/jdwp/jdwp_util.h"

JdwpProperties jdwp_properties;

namespace {

char* property_or(const char* name, const char* fallback) {
    char* value = jdwp_getProperty(name);
    return value ? value : jdwp_strdup(fallback);
}

} // namespace

void jdwp_readSystemProperties() {
    JdwpProperties& p = jdwp_properties;
    jdwp_free(p.class_path);
    jdwp_free(p.boot_class_path);
    jdwp_free(p.base_dir);
    p.class_path = property_or("java.class.path", ".");
    p.boot_class_path = property_or("sun.boot.class.path", ".");
    p.base_dir = property_or("user.dir", "");
    char* separator = jdwp_getProperty("path.separator");
    p.path_separator = separator && separator[0] ? separator[0] : ';';
    jdwp_free(separator);
}

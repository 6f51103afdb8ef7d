// The system properties the agent keeps from its initialisation: the class path, the boot class
// path, the base directory and the path separator.
#pragma once

struct JdwpProperties {
    char* class_path;      // "java.class.path", default "."
    char* boot_class_path; // "sun.boot.class.path", default "."
    char* base_dir;        // "user.dir", default ""
    char path_separator;   // first character of "path.separator", default ';'
};
extern JdwpProperties jdwp_properties;

void jdwp_readSystemProperties();

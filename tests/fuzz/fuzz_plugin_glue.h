// The plug-in glue double of the fuzz targets (fuzz_plugin_glue.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int32_t fuzz_plugin_instances(); // instances not yet released
// The parameters an instance was handed (name, value, name, value ...), null for none.
const std::vector<std::string>* fuzz_plugin_params(uint32_t instance);

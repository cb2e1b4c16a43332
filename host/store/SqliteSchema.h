#pragma once
// The embedded engine's schema migrations, oldest first.
#include <vector>

#include "store/Schema.h"

const std::vector<SchemaStep>& SqliteMigrations();

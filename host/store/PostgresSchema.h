#pragma once
// The clinic server engine's schema migrations, oldest first: the same numbered steps as the
// embedded engine's (SqliteSchema.cpp), with the same descriptions, in the server's types.
#include <vector>

#include "store/Schema.h"

const std::vector<SchemaStep>& PostgresMigrations();

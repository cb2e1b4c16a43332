#pragma once
// The clinic server engine's schema migrations, oldest first: the same numbered steps as the
// embedded engine's (SqliteSchema.cpp), with the same descriptions, in the server's types.
#include <vector>

struct PostgresMigration {
    int version;              // the schema version the database has after this step
    const char* description;  // one line, kept in schema_migrations; the embedded step's own
    const char* sql;          // statements run inside the migration's transaction
};

const std::vector<PostgresMigration>& PostgresMigrations();

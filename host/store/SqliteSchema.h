#pragma once
// The embedded engine's schema migrations, oldest first.
#include <vector>

struct SqliteMigration {
    int version;              // the schema version the database has after this step
    const char* description;  // one line, kept in schema_migrations
    const char* sql;          // statements run inside the migration's transaction
};

const std::vector<SqliteMigration>& SqliteMigrations();

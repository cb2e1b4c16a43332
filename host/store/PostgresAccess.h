#pragma once
// Who may read what on the clinic's server, kept by PostgreSQL itself (see PostgresSchema.cpp,
// step 6): an administrator's login sees and changes every patient and may erase a removed one;
// a therapist's login sees and writes only the patients assigned to them (row-level security), so
// that the same holds for psql or any other program with that login. A login with rights granted
// by hand, outside these two kinds, sees every patient, as before the step.
#include <optional>
#include <string>

enum class StaffKind { Admin, Therapist };

struct GrantOutcome {
    bool madeLogin = false;    // the login role did not exist and was made
    bool passwordSet = false;  // its password was set
};

// Connected as `address`'s login (the database's owner, or a superuser), makes `login` a login
// role when there is none, sets its password when one is given (sent only in the server's
// encrypted form), grants it what `kind` needs on the store's tables (no one may change or delete
// the trail), and records it among the staff and in the trail, in one transaction. A superuser or
// a role that bypasses row-level security cannot be a therapist. Throws StoreError.
GrantOutcome GrantStaff(const std::string& address, StaffKind kind, const std::string& login,
                        const std::optional<std::string>& password);

/*
 * Gives a login its rights by running role, GRANT and INSERT statements in one transaction on a
 * connection of its own. OpenStore comes first, outside that transaction, so that the tables
 * listed later are those of the migrated schema. OwnersTable sorts them into two groups, and each
 * table is revoked before it is granted, so a login turned from administrator to therapist does
 * not keep DELETE. An exception before Commit undoes the role, the rights and both records
 * together.
 */
#include "store/PostgresAccess.h"

#include "store/OpenStore.h"
#include "store/PgConnection.h"
#include "store/Trail.h"
#include "toolkit/Translate.h"

namespace {

// The tables whose rights are not those of patients' data: read by everyone with a login,
// written by the owner (schema_migrations, staff) or only added to (trail).
bool OwnersTable(const std::string& table) {
    return table == "schema_migrations" || table == "staff" || table == "trail";
}

}  // namespace

GrantOutcome GrantStaff(const std::string& address, StaffKind kind, const std::string& login,
                        const std::optional<std::string>& password) {
    // PostgreSQL cuts identifiers at 63 bytes by default, so a longer login would name one role
    // here and another in staff. A NUL would end the text early.
    if (login.empty() || login.size() > 63 || login.find('\0') != std::string::npos)
        throw StoreError(Tr("a login is 1 to 63 bytes long"));
    // Opening the store first brings the database to this host's schema.
    OpenStore(address);
    PgConnection db(address);
    GrantOutcome outcome;
    PgTransaction tx(db);
    const std::string who = db.QuotedIdentifier(login);
    PgResult role = db.Exec("SELECT rolsuper, rolbypassrls FROM pg_roles WHERE rolname = $1", {login});
    if (role.Rows() == 0) {
        db.Exec("CREATE ROLE " + who + " LOGIN");
        // The role's columns are read only when the query found a row; a role just made has
        // neither attribute.
        outcome.madeLogin = true;
    } else if (kind == StaffKind::Therapist && (role.Bool(0, 0) || role.Bool(0, 1))) {
        throw StoreError(Fmt(Tr("the login %s is a superuser or bypasses row-level security, so it would see every "
                                "patient; a therapist needs a login of their own"),
                             login));
    }
    // Runs after the role surely exists, and repeats LOGIN for a role that was made without it.
    if (password) {
        db.Exec("ALTER ROLE " + who + " LOGIN PASSWORD " + db.QuotedLiteral(db.EncryptedPassword(*password, login)));
        outcome.passwordSet = true;
    }
    db.Exec("GRANT CONNECT ON DATABASE " + db.QuotedIdentifier(db.Exec("SELECT current_database()").Text(0, 0)) +
            " TO " + who);
    db.Exec("GRANT USAGE ON SCHEMA " + db.QuotedIdentifier(db.Exec("SELECT current_schema()").Text(0, 0)) + " TO " +
            who);
    PgResult tables = db.Exec("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1");
    for (int i = 0; i < tables.Rows(); ++i) {
        const std::string table = db.QuotedIdentifier(tables.Text(i, 0));
        // Compares the name as listed, since `table` already carries its quotes.
        if (OwnersTable(tables.Text(i, 0))) {
            db.Exec("REVOKE ALL ON " + table + " FROM " + who);
            db.Exec("GRANT SELECT" + std::string(tables.Text(i, 0) == "trail" ? ", INSERT" : "") + " ON " + table +
                    " TO " + who);
            continue;
        }
        // A therapist keeps nothing for good that it could erase: only an administrator purges.
        db.Exec("REVOKE ALL ON " + table + " FROM " + who);
        db.Exec("GRANT SELECT, INSERT, UPDATE" + std::string(kind == StaffKind::Admin ? ", DELETE" : "") + " ON " +
                table + " TO " + who);
    }
    const char* word = kind == StaffKind::Admin ? "admin" : "therapist";
    // Granting again replaces the kind and the time, so a login has one row, which the row-level
    // policies read.
    db.Exec(
        "INSERT INTO staff (login, kind, granted_unix_ms) VALUES ($1, $2, (EXTRACT(EPOCH FROM clock_timestamp()) * "
        "1000)::bigint) ON CONFLICT (login) DO UPDATE SET kind = EXCLUDED.kind, granted_unix_ms = "
        "EXCLUDED.granted_unix_ms",
        {login, word});
    // The 0 and the '' for db_role are overwritten by the trail_stamp trigger. The detail reads,
    // for example, "therapist k2 (login made)".
    db.Exec(
        "INSERT INTO trail (at_unix_ms, os_user, db_role, workstation, action, patient_code, detail) "
        "VALUES (0, $1, '', $2, $3, '', $4)",
        {LocalUser(), LocalHostName(), kTrailGrant,
         std::string(word) + " " + login + (outcome.madeLogin ? " (login made)" : "") +
             (outcome.passwordSet ? " (password set)" : "")});
    tx.Commit();
    return outcome;
}

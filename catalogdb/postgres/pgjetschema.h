#pragma once

#include "catalogdb/engineerror.h"

#include <QString>

#include <optional>

struct pg_conn;

namespace vandrel {

// The jet schema of the office's database: the citext extension, the domains that carry
// the classic column types (jet.yesno, jet.currency, jet."VARCHAR(n)", ...) and the
// dialect's functions (jet_val, jet_mid, ..., jet_like_regex), made once per database and
// brought up to date when a newer program first connects.
//
// Only the database's owner (the administrator's role, or a member of it) builds and
// upgrades it; the people of the office work in what the owner built. The schema's
// version is in its comment, and jet.jet_versie says which program versions may use it.
class PgJetSchema {
public:
    // The version this program builds and works with.
    static int version();
    // The program's name and version, as the seats' sessions carry it (application_name).
    static QString programName();
    // Checks the schema and creates or upgrades it where this login may (one seat at a
    // time, under an advisory lock). Refused with a Dutch message: a newer schema (this
    // computer needs the newer program), a missing or older one on a person's login (the
    // administrator must set it up), an upgrade while seats of another version are on.
    // ownsDatabase: whether this login owns the database (may change the schemas).
    static bool ensure(pg_conn* pg, EngineError& error, bool* ownsDatabase = nullptr);
    // Whether this login owns the database it is connected to.
    static bool ownsDatabase(pg_conn* pg);
    // The same through a connection of its own; nullopt with error when it cannot ask.
    static std::optional<bool> ownsDatabase(const QString& conninfo, EngineError& error);
    // What a person's seat says when the databases are not there yet.
    static QString notSetUpText();
    // Tests play a newer (or older) build; 0 goes back to this program's own version.
    static void setVersionForTests(int version);
    // The hidden row id every table gets as its first column.
    static QString rowidColumn();
    // The trigger that counts a table's changes in its schema's sequence jet_changes.
    static QString changeTrigger(const QString& quotedTable);
};

} // namespace vandrel

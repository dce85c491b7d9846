#pragma once

#include "catalogdb/engineerror.h"

#include <QString>

struct pg_conn;

namespace vandrel {

// The jet schema of the office's database: the citext extension, the domains that carry
// the classic column types (jet.yesno, jet.currency, jet."VARCHAR(n)", ...) and the
// dialect's functions (jet_val, jet_mid, ..., jet_like_regex), made once per database and
// brought up to date when a newer program first connects.
class PgJetSchema {
public:
    static constexpr int version = 1;
    // Creates or upgrades the schema (one seat at a time, under an advisory lock).
    static bool ensure(pg_conn* pg, EngineError& error);
    // The hidden row id every table gets as its first column.
    static QString rowidColumn();
    // The trigger that counts a table's changes in its schema's sequence jet_changes.
    static QString changeTrigger(const QString& quotedTable);
};

} // namespace vandrel

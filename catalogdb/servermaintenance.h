#pragma once

#include "catalogdb/serversettings.h"

#include <QString>
#include <QStringList>

namespace vandrel {

class ProgressMeter;

// The reorganisation of the databases on the office server: the server's own maintenance,
// VACUUM (ANALYZE) table by table, which frees dead rows for reuse and refreshes the
// planner's statistics while other seats keep working. No VACUUM FULL: it would lock
// every seat out for as long as it runs, and a server keeps its files whole on its own
// (there is nothing to repair as with a file on a share).
//
// Only a table's owner may vacuum it: the role that built the databases. A seat whose
// user owns none of the tables is refused with the reason, nothing is changed.
// The statements run asynchronously while window events keep running.
class ServerMaintenance {
public:
    enum class Outcome { Done, Refused, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString message; // Dutch, for Refused and Failed
        int tablesDone = 0;
    };

    ServerMaintenance(ServerSettings settings, ProgressMeter& meter);

    // schemas: the schemas whose tables to maintain; empty = every schema of the database
    // that holds tables of this user.
    Result run(const QStringList& schemas = {});

private:
    ServerSettings settings_;
    ProgressMeter& meter_;
};

} // namespace vandrel

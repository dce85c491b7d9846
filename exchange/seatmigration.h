#pragma once

#include <QString>

namespace vandrel {

class Database;

// "Naar de server...": a seat that worked on local files moves to the office server once.
// The rows of its local orders database go into the office's orders database, and the
// dates of its last updates into the office's values where the office has none yet. The
// local files are only read, never changed.
//
// Idempotent: the rows and a mark for this seat's file (its computer and folder) are
// written in one transaction, so a second run finds the mark and copies nothing; a run
// cut off copies nothing either. Rows get new numbers on the server (the auto-increment
// column is the server's); a row whose key the office already holds (an order code in
// use by another seat) is left out rather than mixed into someone else's order.
struct SeatMigrationResult {
    enum class Outcome { Copied, AlreadyDone, Failed };
    Outcome outcome = Outcome::Failed;
    int rowsCopied = 0;
    int rowsLeftOut = 0;
    QString message; // Dutch, for the user
};

class SeatMigration {
public:
    // localOrdersFile: the seat's VD-ORDR4.MDB; settingsFile: its VANDREL4.INI; office:
    // the server's orders database and catalog (the office values live beside the catalog).
    SeatMigration(QString localOrdersFile, QString settingsFile, Database* officeOrders, Database* officeCatalog);

    SeatMigrationResult run();

    // The mark's name for this seat's file.
    QString markName() const;

private:
    bool copyTables(Database& local, SeatMigrationResult& result);
    void copySettings();

    QString localOrdersFile_;
    QString settingsFile_;
    Database* orders_;
    Database* catalog_;
};

} // namespace vandrel

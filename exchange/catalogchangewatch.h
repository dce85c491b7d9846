#pragma once

#include <QElapsedTimer>
#include <QString>

#include <optional>

namespace vandrel {

class Database;

// Notices that another seat switched the office's catalog: an import on the server
// commits a new catalog version (OfficeImportTransaction::versionName), and each look
// compares it with the version this seat saw last. Only committed imports count: the
// change count moves while an import is still open, the version does not.
//
// Looks are at most one per interval, since a seat's actions come fast and each look is a
// round trip to the server. On local files nothing is ever noticed (only this computer
// changes them).
class CatalogChangeWatch {
public:
    explicit CatalogChangeWatch(int intervalMs = 2000) : intervalMs_(intervalMs) {}

    // Watches catalog from now on (null: nothing); its present version counts as seen.
    void watch(Database* catalog);
    // After this seat's own import: the version it wrote counts as seen.
    void acceptCurrent();
    // True once, at the first look after another seat's import committed. A look that
    // cannot reach the server notices nothing (the action itself reports the failure).
    bool changed();

private:
    std::optional<QString> current() const;

    Database* db_ = nullptr;
    int intervalMs_;
    std::optional<QString> seen_;
    QElapsedTimer sinceLook_;
};

} // namespace vandrel

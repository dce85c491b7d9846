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
    explicit CatalogChangeWatch(int intervalMs = 2000, int failedLookPauseMs = 30000)
        : intervalMs_(intervalMs), failedLookPauseMs_(failedLookPauseMs)
    {
    }

    // Watches catalog from now on (null: nothing); its present version counts as seen.
    void watch(Database* catalog);
    // After this seat's own import: the version it wrote counts as seen.
    void acceptCurrent();
    // True once, at the first look after another seat's import committed. A look that
    // cannot reach the server notices nothing (the action itself reports the failure), and
    // the next look waits failedLookPauseMs: with the server away, every click would
    // otherwise wait for it again.
    bool changed();

private:
    // The version; failed: the server could not be asked.
    std::optional<QString> current(bool* failed = nullptr) const;

    Database* db_ = nullptr;
    int intervalMs_;
    int failedLookPauseMs_;
    int pauseMs_ = 0; // until the next look
    std::optional<QString> seen_;
    QElapsedTimer sinceLook_;
};

} // namespace vandrel

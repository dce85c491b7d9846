#pragma once

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace vandrel {

// Folds the write-ahead log back into the database file on a connection of its own in a
// worker thread, each time a writer's commit leaves the log that many pages long: the
// writer goes on committing while the bulk of the log is copied, instead of waiting for
// the copy and the disk twice, which would stop the window for a moment each time.
//
// A log is only started over from its beginning by the writer, at a commit that finds
// every frame copied; with the writer never stopping, a checkpoint beside it never gets
// there, and the log would grow by every page the writer wrote (gigabytes on an import).
// So once the worker's checkpoint is done, the writer copies the few frames written
// meanwhile itself, after its next commit: the log is then wholly in the file and the
// commit after that starts it over. Should the log reach limitPages while the worker is
// still copying, the writer waits for it first. The log therefore stays below about
// limitPages plus one commit.
//
// It takes the place of the writer's automatic checkpoints while it lives (the commit hook
// of the writer's connection), so it must end before that connection closes; ending it
// waits for a checkpoint under way.
class LogCheckpointer {
public:
    // Null when the file is not in write-ahead logging or no connection or thread can be
    // had; the writer then keeps making its checkpoints itself. limitPages below pages is
    // taken as pages.
    static std::unique_ptr<LogCheckpointer> start(sqlite3* writer, const QString& path, int pages, int limitPages);
    // Gives the writer back its automatic checkpoints at the same interval.
    ~LogCheckpointer();
    LogCheckpointer(const LogCheckpointer&) = delete;
    LogCheckpointer& operator=(const LogCheckpointer&) = delete;

    int pages() const { return pages_; }
    int limitPages() const { return limitPages_; }

private:
    LogCheckpointer() = default;
    static int onCommit(void* self, sqlite3* writer, const char* schema, int logPages);
    void afterCommit(int logPages);
    void work();

    sqlite3* writer_ = nullptr;
    sqlite3* own_ = nullptr; // used by the worker alone
    int pages_ = 0;
    int limitPages_ = 0;
    std::mutex mutex_;
    std::condition_variable wanted_;
    std::condition_variable copied_;
    bool due_ = false;      // the worker is asked for a checkpoint or makes one
    bool caughtUp_ = false; // the worker's checkpoint ended; the writer copies the rest
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace vandrel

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
// writer's commits then never wait for a checkpoint (copying the log into the file and
// waiting for the disk twice), which would otherwise stop the window for a moment each
// time. The checkpoints are the ones the writer would have made itself, with its disk
// synchronisation; only the thread differs. It takes the place of the writer's automatic
// checkpoints while it lives (the commit hook of the writer's connection), so it must end
// before that connection closes; ending it waits for a checkpoint under way.
class LogCheckpointer {
public:
    // Null when the file is not in write-ahead logging or no connection or thread can be
    // had; the writer then keeps making its checkpoints itself.
    static std::unique_ptr<LogCheckpointer> start(sqlite3* writer, const QString& path, int pages);
    // Gives the writer back its automatic checkpoints at the same interval.
    ~LogCheckpointer();
    LogCheckpointer(const LogCheckpointer&) = delete;
    LogCheckpointer& operator=(const LogCheckpointer&) = delete;

    int pages() const { return pages_; }

private:
    LogCheckpointer() = default;
    static int onCommit(void* self, sqlite3* writer, const char* schema, int logPages);
    void work();

    sqlite3* writer_ = nullptr;
    sqlite3* own_ = nullptr; // used by the worker alone
    int pages_ = 0;
    std::mutex mutex_;
    std::condition_variable wanted_;
    bool due_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace vandrel

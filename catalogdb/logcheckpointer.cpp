#include "catalogdb/logcheckpointer.h"

#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

namespace vandrel {

namespace {

// One value of the writer's settings, read as a number.
int pragmaValue(sqlite3* db, const char* pragma, int usual)
{
    sqlite3_stmt* s = nullptr;
    int value = usual;
    if (sqlite3_prepare_v2(db, pragma, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return value;
}

} // namespace

std::unique_ptr<LogCheckpointer> LogCheckpointer::start(sqlite3* writer, const QString& path, int pages,
                                                       int limitPages)
{
    if (!writer || pages <= 0)
        return nullptr;
    sqlite3_stmt* s = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(writer, "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        wal = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal") == 0;
    sqlite3_finalize(s);
    if (!wal)
        return nullptr;
    std::unique_ptr<LogCheckpointer> c(new LogCheckpointer);
    c->writer_ = writer;
    c->pages_ = pages;
    c->limitPages_ = std::max(pages, limitPages);
    const QByteArray name = QDir::toNativeSeparators(path).toUtf8();
    if (sqlite3_open_v2(name.constData(), &c->own_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(c->own_);
        c->own_ = nullptr;
        return nullptr;
    }
    // Reading the schema opens the log, so the checkpoints find it.
    if (sqlite3_exec(c->own_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(c->own_);
        c->own_ = nullptr;
        return nullptr;
    }
    // The checkpoint waits for the disk as the writer's own would.
    const int synchronous = pragmaValue(writer, "PRAGMA synchronous", 1);
    sqlite3_exec(c->own_, QByteArray("PRAGMA synchronous=" + QByteArray::number(synchronous)).constData(), nullptr,
                 nullptr, nullptr);
    try {
        c->worker_ = std::thread([p = c.get()] { p->work(); });
    } catch (const std::system_error&) {
        sqlite3_close(c->own_);
        c->own_ = nullptr;
        return nullptr;
    }
    sqlite3_wal_hook(writer, &LogCheckpointer::onCommit, c.get());
    return c;
}

LogCheckpointer::~LogCheckpointer()
{
    if (writer_)
        sqlite3_wal_autocheckpoint(writer_, pages_); // also takes the hook away
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wanted_.notify_all();
    copied_.notify_all();
    if (worker_.joinable())
        worker_.join();
    sqlite3_close(own_);
}

// On the writer's thread, after each commit.
int LogCheckpointer::onCommit(void* self, sqlite3*, const char*, int logPages)
{
    static_cast<LogCheckpointer*>(self)->afterCommit(logPages);
    return SQLITE_OK;
}

void LogCheckpointer::afterCommit(int logPages)
{
    std::unique_lock lock(mutex_);
    if (due_ && logPages >= limitPages_)
        copied_.wait(lock, [this] { return !due_ || stopping_; });
    if (caughtUp_) {
        caughtUp_ = false;
        lock.unlock();
        // Only what was committed while the worker copied; passive, so a reader of an
        // older state (another copy of the program) is never waited for: the log then
        // goes on a little and the next round tries again.
        sqlite3_wal_checkpoint_v2(writer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return;
    }
    if (!due_ && logPages >= pages_) {
        due_ = true;
        wanted_.notify_one();
    }
}

void LogCheckpointer::work()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wanted_.wait(lock, [this] { return due_ || stopping_; });
            if (stopping_)
                return;
        }
        // Passive: it copies what no reader still needs and never waits for a lock.
        sqlite3_wal_checkpoint_v2(own_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        {
            std::lock_guard lock(mutex_);
            due_ = false;
            caughtUp_ = true;
        }
        copied_.notify_all();
    }
}

} // namespace vandrel

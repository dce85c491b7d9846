#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vandrel {

class Database;
class HostLink;
class SessionWindow;

// The order upload over the host link: each saved order file goes to the host, a
// receipt is printed of every order the host stored ("@@@END@@@") and its file is
// deleted; then the host is asked to process what it received.
//
// The order file is sent line by line as the program reads it (a line ends at CR LF,
// the file at its Ctrl-Z marker), each line followed by CR LF, then the session's own
// Ctrl-Z. Each order file is read whole before its "TM TO": one that cannot be read, is
// empty, holds no order line (orderLineCount) or is larger than maxOrderFileBytes is not
// sent at all (the user is told, the file stays) and the session goes on with the next.
class OrderUploadSession {
public:
    struct Options {
        QString customerNumber = QStringLiteral("0000000");
        QString orderIntake;  // the number after "TM TO " before each order
        QString orderRestart; // the number after "TM TO " to restart after an error
    };

    OrderUploadSession(HostLink& link, SessionWindow& window, Options options);

    // Prints the receipt of an accepted order file (full path). Default: none.
    void setReceiptPrinter(std::function<void(const QString& orderFile)> print) { print_ = std::move(print); }

    // The orders database whose office server holds each order while it is read, sent
    // and deleted (OfficeLock), as an order window holds it: an order another seat or an
    // order window has open is not sent (the user is told, the file stays). nullptr or
    // local files: no such hold. Must outlive the session.
    void setOfficeDatabase(Database* db) { officeDb_ = db; }

    // orders: the full paths, first to last.
    void run(const QStringList& orders);

    static const QString messageTitle; // "Verzenden bestelling"
    // An order of thousands of lines is well under a megabyte.
    static constexpr qint64 maxOrderFileBytes = qint64(16) << 20;

    // The order lines of an order file's bytes with a quantity and an article number
    // above 0: an order without one (only Ctrl-Z, only blank lines) is never sent.
    static int orderLineCount(const QByteArray& content);

private:
    bool readOrderFile(const QString& path, QByteArray& content);
    void sendOrderFile(const QString& path, const QByteArray& content, int mode);
    void end(const QString& message);

    HostLink& link_;
    SessionWindow& window_;
    Options options_;
    std::function<void(const QString&)> print_;
    Database* officeDb_ = nullptr;
};

} // namespace vandrel

#pragma once

#include "documents/orderfile.h"

#include <QString>

#include <functional>
#include <optional>

namespace vandrel {

class Database;
class OfficeLock;

// The lines of one open order window: rows of BestelRegels under the window's order code.
// The table is only a working store; the file is the document.
//
// Writes of several rows are one transaction: all land or none. When any of them, or the
// commit, fails (the server's connection lost), the transaction is rolled back at once, so
// the connection is never left in a dead transaction that makes every later statement fail.
class OrderLineStore {
public:
    OrderLineStore(Database* orders, int orderCode) : db_(orders), code_(orderCode) {}

    int orderCode() const { return code_; }

    // Adds the lines of a file, numbered 1, 2, 3 ... in file order (one transaction).
    bool insertLoaded(const QList<OrderFileLine>& lines);
    // Adds one line (typed, dropped, pasted: no line number). Empty amounts stay empty.
    bool add(const OrderFileLine& line);
    // Adds several such lines (a drop, a paste) in one transaction.
    bool addAll(const QList<OrderFileLine>& lines);
    // The lines in the grid's order; empty quantities and article numbers read as 0.
    QList<OrderFileLine> lines() const;
    // The same, or nullopt when the table could not be read (the pending error says why):
    // a save must not take that for an order without lines.
    std::optional<QList<OrderFileLine>> readLines() const;

    // A line with its row identity, for the grid.
    struct Row {
        qint64 id = 0;
        OrderFileLine line;
        std::optional<int> lineNumber; // RegelNummer: set for lines loaded from a file
    };
    QList<Row> rows() const;
    std::optional<QList<Row>> readRows() const;

    // Makes sure the window still keeps its lines here, before a save or a change that
    // reloads the grid; shown: the grid's lines, which are the stored ones. On the office
    // server a window whose connection was lost and made again has lost its hold on the
    // code with the old session, and another seat may since have removed its rows as a
    // dead window's (removeLeftoverDocumentRows): so the hold is confirmed (taken again)
    // first, and rows that no longer match the grid are put back from it in one
    // transaction. Returns the lines to save (the grid's), or nullopt when the server does
    // not answer (the pending error says why): nothing may be written then. On local files
    // the stored lines, as always.
    std::optional<QList<OrderFileLine>> keepLines(const QList<OrderFileLine>& shown, OfficeLock& hold);
    bool update(qint64 id, const OrderFileLine& line);
    bool remove(qint64 id);
    // Removes several rows in one transaction.
    bool removeAll(const QList<qint64>& ids);
    // Deletes every row of this order.
    bool deleteAll();
    // Puts lines in place of every row of this order, in one transaction.
    bool replaceAll(const QList<OrderFileLine>& lines);

private:
    // work in one transaction of its own (or within the caller's), rolled back on failure.
    bool inOneTransaction(const std::function<bool()>& work);

    Database* db_;
    int code_;
};

} // namespace vandrel

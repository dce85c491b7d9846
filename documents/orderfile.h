#pragma once

#include "app/core/currency.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace vandrel {

// One order line as the file keeps it. Empty amounts stay empty.
struct OrderFileLine {
    qint32 quantity = 0;
    qint32 articleNumber = 0;
    QString description;
    std::optional<Currency> gross; // Verkoop: line total, excluding VAT
    std::optional<Currency> net;   // Inkoop
    bool operator==(const OrderFileLine&) const = default;
};

// What an order file holds: the header fields and the lines.
struct OrderFileContent {
    QString reference;    // txtReferentie
    QString deliveryDate; // txtLeverdatum, as typed
    QString address;      // txtAdres, lines separated by CR LF
    bool pickUp = false;  // chkAfhalen
    QList<OrderFileLine> lines;
};

// The most characters a header line (reference, delivery date, each address line) or a
// number line of an order file gives back on reading; the boxes take no more.
inline constexpr int orderLineLength = 128;

// An address as typed ("\n" between lines) with every line longer than orderLineLength
// broken into pieces of that length, so it comes back from the file as it was shown.
QString addressWithinLineLength(const QString& address);

// The order file (".vdb"): Windows-1252 text, CR LF line ends, the header, one block per
// line whose quantity and article number are both above 0, and CR Ctrl-Z at the end.
QByteArray writeOrderFile(const OrderFileContent& order, const QLocale& locale = QLocale());

struct OrderFileReadResult {
    bool ok = false;
    OrderFileContent order;
    // When not ok: what is wrong, in Dutch, for the message.
    QString problem;
};

// Reads an order file. A damaged or foreign file (no end marker, a number line that is no
// whole number, an amount that is no amount, an incomplete line block) is refused as a
// whole: nothing of it is taken. A delivery date comes back in the locale's short date
// format; any other text there ("z.s.m.") comes back as it was typed.
OrderFileReadResult readOrderFile(const QByteArray& bytes, const QLocale& locale = QLocale());

} // namespace vandrel

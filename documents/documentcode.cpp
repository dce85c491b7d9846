/*
 * Draws a free document code by repeating a draw, a hold and a look in BestelRegels until a held
 * code has no rows. The first successful hold of a call also sweeps leftover rows. The sweep lists
 * every distinct code, then probes each with its own lock and deletes rows only for codes it could
 * take.
 */
#include "documents/documentcode.h"

#include "app/core/ui.h"
#include "catalogdb/database.h"
#include "documents/officelock.h"

#include <QRandomGenerator>

#include <cmath>

namespace vandrel {

std::optional<int> drawDocumentCode(Database* orders, OfficeLock& hold, const std::function<double()>& random)
{
    // Any earlier hold is let go first, so a redraw never keeps two codes.
    hold.release();
    if (!orders || !orders->isOpen())
        return std::nullopt;
    const auto next = [&] {
        return random ? random() : QRandomGenerator::global()->generateDouble();
    };
    bool swept = false;
    for (;;) {
        // For a value in [0, 1): 0 gives 1 and 0.9999995 gives floor(999999.5) = 999999, so codes
        // run 1..999999.
        const int code = int(std::floor(next() * 999999.0 + 1.0));
        const OfficeLock::Outcome held = hold.tryTake(orders, OfficeLock::Kind::DocumentCode, QString::number(code));
        if (held == OfficeLock::Outcome::HeldElsewhere)
            continue;
        if (held == OfficeLock::Outcome::Failed)
            return std::nullopt;
        // Once, holding a code already: the first statement of a draw stays the lock, so a
        // lost connection is reported as such.
        if (!swept) {
            swept = true;
            // Only nullopt stops the draw here; a sweep that cleared zero codes counts as success.
            if (!removeLeftoverDocumentRows(orders)) {
                hold.release();
                return std::nullopt;
            }
        }
        // Asked while the code is held, so no other seat can claim it between this look and the
        // return.
        const auto rows = orders->openRecordset(
            QStringLiteral("SELECT OrderCode FROM BestelRegels WHERE OrderCode = %1").arg(code),
            Recordset::ForwardOnly, Recordset::ReadOnly);
        // A table that cannot be read holds no rows for the code either.
        if (!rows || !rows->hasCurrent())
            return code;
        // The code has rows: its hold goes before the next number is drawn.
        hold.release();
    }
}

std::optional<int> removeLeftoverDocumentRows(Database* orders)
{
    if (!OfficeLock::onServer(orders))
        return 0;
    // Codes are collected first, and the recordset closes with this block before any row is
    // deleted.
    QList<int> codes;
    {
        const auto rows = orders->openRecordset(QStringLiteral("SELECT DISTINCT OrderCode FROM BestelRegels"),
                                                Recordset::ForwardOnly, Recordset::ReadOnly);
        if (!rows)
            return std::nullopt;
        for (; rows->hasCurrent(); rows->moveNext()) {
            if (!rows->value(0).isNull())
                codes << rows->value(0).toInt();
        }
    }
    int cleared = 0;
    for (const int code : std::as_const(codes)) {
        // A fresh lock for each code: Taken means no seat held it, so its rows may go.
        OfficeLock probe;
        const OfficeLock::Outcome outcome = probe.tryTake(orders, OfficeLock::Kind::DocumentCode, QString::number(code));
        if (outcome == OfficeLock::Outcome::Failed)
            return std::nullopt;
        if (outcome == OfficeLock::Outcome::HeldElsewhere)
            continue; // a live window's rows
        // A failure stops the sweep with nullopt, leaving the codes already cleared deleted.
        if (!orders->execute(QStringLiteral("DELETE * FROM BestelRegels WHERE OrderCode = %1").arg(code)))
            return std::nullopt;
        ++cleared;
    }
    return cleared;
}

void reportOrdersDatabaseMissing()
{
    msgBox(QStringLiteral("ERROR dbobject 33442"), MsgIcon::None, MsgButtons::Ok);
}

} // namespace vandrel

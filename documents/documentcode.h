#pragma once

#include <functional>
#include <optional>

namespace vandrel {

class Database;
class OfficeLock;

// Draws the code under which a document window keeps its rows in BestelRegels: a random
// whole number 1..999999 that no row of the table carries at this moment. random gives
// numbers in [0, 1) (the program's generator, seeded from the clock, when empty).
// Nullopt when the orders database is not open.
//
// On the office server the code is held in hold (OfficeLock) before the table is asked,
// and every seat asks the same way, so two seats that draw the same number at the same
// moment cannot both take it: the server grants the hold to one. The window keeps hold
// for as long as it keeps rows under the code.
//
// On the server it first removes leftover rows (removeLeftoverDocumentRows), so the rows
// of a window that died are gone before the next window of any seat loads its lines.
std::optional<int> drawDocumentCode(Database* orders, OfficeLock& hold, const std::function<double()>& random = {});

// Rows of BestelRegels under a code that no seat holds are a dead window's leftovers: a
// seat killed or cut off from the server with a document open keeps no hold (the server
// let go of it with the session), and a live window holds its code for as long as it
// keeps rows under it. Each such code is taken here first, so no seat can draw it
// meanwhile, and its rows go in one statement. Codes this process's windows hold are
// left alone. The number of codes cleared, or nullopt when the server did not answer.
//
// On local files nothing is removed: there the holds mean nothing (another copy of the
// program on the same files may be using any code), and the table keeps what it always
// kept (a window deletes its rows when it closes; a quotation's reserving row stays).
std::optional<int> removeLeftoverDocumentRows(Database* orders);

// "ERROR dbobject 33442": the orders database is not open, so no document can be shown.
void reportOrdersDatabaseMissing();

} // namespace vandrel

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
std::optional<int> drawDocumentCode(Database* orders, OfficeLock& hold, const std::function<double()>& random = {});

// "ERROR dbobject 33442": the orders database is not open, so no document can be shown.
void reportOrdersDatabaseMissing();

} // namespace vandrel

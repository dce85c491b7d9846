#pragma once

#include <functional>

namespace vandrel {

class Database;

// Copies every table of from into to (which has none of them yet): the same fields,
// indexes and rows, in transactions of a thousand rows; progress gets the share done
// (0-100). For the illustration database put on the office server. False with the pending
// error set on failure; the tables copied so far are then dropped again.
bool copyDatabase(Database& from, Database& to, const std::function<void(int)>& progress = {});

} // namespace vandrel

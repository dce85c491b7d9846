#pragma once

#include <QString>

#include <optional>

namespace vandrel {

class Database;

// Values the whole office shares when the catalog is on the office server, such as the
// date of the last product update ("LastProducts"): one update serves every seat, so its
// date is the office's, not a seat's. Kept in the catalog's own table "KantoorWaarden"
// (Naam, Waarde), made when first written. On local files nothing is kept here (the
// settings file holds such values, as always).
class OfficeValues {
public:
    // The catalog's database, or nullptr.
    explicit OfficeValues(Database* catalog) : db_(catalog) {}

    // The catalog is on the server, so the office's values apply.
    bool applies() const;
    // The stored value; nullopt when none is stored or they do not apply.
    std::optional<QString> read(const QString& name) const;
    // Stores value (replacing what was there); true when done or not applicable, false
    // with the pending error set when the server refused.
    bool write(const QString& name, const QString& value);

    enum class Added { Added, AlreadyThere, Failed };
    // Adds name only when no one has: the key of the table decides, also between seats
    // adding at the same moment (the second waits for the first's transaction and is then
    // refused). Not applicable: Added.
    Added addOnce(const QString& name, const QString& value);

    static inline const QString lastProducts = QStringLiteral("LastProducts");

private:
    bool ensureTable();
    Database* db_;
};

} // namespace vandrel

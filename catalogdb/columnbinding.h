#pragma once

// Engine layer only: how a value is bound for a column of a given type, shared by the
// recordsets and the keyed writer so both store a value alike.

#include "app/core/currency.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/field.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>

namespace vandrel {

class Statement;

// An amount is stored and read rounded to four decimals by the one rule of
// Currency::fromDouble (its decimal text decides, halves to even); a value beyond the
// type's range is left as it is.
inline double roundCurrency(double v)
{
    return std::isfinite(v) && std::abs(v) < 9e14 ? Currency::fromDouble(v).toDouble() : v;
}

// A column as the engine layer binds values for it.
struct BoundColumn {
    QString name;
    int type = 0;      // 0: not known (an expression)
    int size = 0;
    QString baseName;  // column of the base table; empty: not updatable
    bool autoIncrement = false;
};

// A value as a number (text in the C or the user's locale); nullopt when it is none.
std::optional<double> toNumber(const QVariant& v);
EngineError mismatch(const QString& field);
// A text of that many characters is too long for the column (a sized text column).
inline bool tooLong(const BoundColumn& c, qsizetype characters)
{
    return c.type == Field::Text && c.size > 0 && characters > c.size;
}
EngineError fieldTooSmall(const BoundColumn& c);
// Binds a value the way the column stores it; an error when it does not fit.
std::optional<EngineError> bindValue(Statement* s, int idx, const QVariant& v, const BoundColumn& c);
// The same for a number (what bindValue binds for a value that reads as that number).
std::optional<EngineError> bindNumber(Statement* s, int idx, double d, const BoundColumn& c);

} // namespace vandrel

#pragma once

// Engine layer only: how a value is bound for a column of a given type, shared by the
// recordsets and the keyed writer so both store a value alike.

#include "catalogdb/engineerror.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>

struct sqlite3_stmt;

namespace vandrel {

inline double roundCurrency(double v) { return std::round(v * 10000.0) / 10000.0; }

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
// Binds a value the way the column stores it; an error when it does not fit.
std::optional<EngineError> bindValue(sqlite3_stmt* s, int idx, const QVariant& v, const BoundColumn& c);

} // namespace vandrel

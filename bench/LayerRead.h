#pragma once

#include <QString>

// The result read through the ODBC layer the way the fill reads it, every value taken once and
// turned into text the way the list shows it; the two are timed apart.
struct LayerFigures {
    qint64 read = 0;
    qint64 text = 0;
};

LayerFigures readThroughLayer(const QString& connectionString, const QString& statement);

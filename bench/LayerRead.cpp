/*
 * Reads a whole result through db::Connection on the reading thread, collecting values in batches
 * and turning each batch into text under a clock of its own. The text time is then taken out of
 * the overall time.
 */
#include "LayerRead.h"

#include "ReadingThread.h"
#include "db/Connection.h"
#include "db/ValueText.h"

#include <QElapsedTimer>
#include <vector>

namespace {

// Values are turned into text a batch at a time, so that the clock is read seldom enough not
// to count.
constexpr size_t batchValues = 4096;

LayerFigures readEveryValue(const QString& connectionString, const QString& statement)
{
    const db::ValueText toText;
    std::vector<db::Value> batch;
    batch.reserve(batchValues);
    QElapsedTimer textClock;
    LayerFigures figures;
    const auto convert = [&] {
        textClock.start();
        for (const db::Value& value : batch)
            if (!value.isNull())
                toText(value);
        figures.text += textClock.nsecsElapsed();
        batch.clear();
    };

    QElapsedTimer clock;
    clock.start();
    db::Connection connection;
    connection.setConnectionString(connectionString);
    connection.Open();
    auto result = connection.Execute(statement);
    const db::Fields fields = result->Fields();
    const qint32 count = fields.Count();
    for (; !result->isEOF(); result->MoveNext()) {
        for (qint32 i = 0; i < count; ++i)
            batch.push_back(fields.Item(i).Value());
        // Converts while the next row still fits the reserved space: with 5 columns, 4,095 values
        // are converted because 4,100 would exceed 4,096.
        if (batch.size() + size_t(count) > batchValues)
            convert();
    }
    // The last rows seldom fill a batch, so the remainder is converted here.
    convert();
    result->Close();
    connection.Close();
    // The outer clock also ran during the conversions; what remains includes signing in, executing
    // and closing.
    figures.read = clock.nsecsElapsed() - figures.text;
    return figures;
}

} // namespace

LayerFigures readThroughLayer(const QString& connectionString, const QString& statement)
{
    LayerFigures figures;
    onReadingThread([&] { figures = readEveryValue(connectionString, statement); });
    return figures;
}

/*
 * Condenses the rounds of a figure, or of a ratio between two figures, into a median and its
 * extremes.
 */
#include "Spread.h"

#include <algorithm>

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        qFatal("A figure has no rounds");
    // Sorts a copy: ratios() pairs values by index, so the caller's round order must survive.
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count takes the mean of the middle two: 1, 2, 4 and 9 give 3.
    const double median =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back(), int(values.size())};
}

std::vector<double> ratios(const std::vector<double>& over, const std::vector<double>& under)
{
    std::vector<double> result;
    // Rounds without a partner in the shorter vector are dropped.
    for (size_t i = 0; i < over.size() && i < under.size(); ++i)
        result.push_back(over[i] / under[i]);
    return result;
}

QString spreadText(const Spread& spread)
{
    return QStringLiteral("(%1 to %2, %3 rounds)")
        .arg(spread.lowest, 0, 'f', 2)
        .arg(spread.highest, 0, 'f', 2)
        .arg(spread.rounds);
}

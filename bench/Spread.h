#pragma once

#include <QString>
#include <vector>

// A figure taken once in each round of a section: the middle value, which one slow or quick
// round cannot move, and the lowest and highest, which show how far the rounds agree.
struct Spread {
    double median = 0;
    double lowest = 0;
    double highest = 0;
    int rounds = 0;
};

Spread spreadOf(std::vector<double> values);
// Each value over the one beside it, round by round.
std::vector<double> ratios(const std::vector<double>& over, const std::vector<double>& under);
// "(0.81 to 0.93, 5 rounds)"
QString spreadText(const Spread& spread);

#pragma once

#include <QString>
#include <exception>

// What a failed step reports: a number and a description.
struct Failure {
    qint32 number = 0;
    QString description;
};

// The failure being handled, from inside a catch block: a database failure keeps its number
// and text; anything else gets a fixed number.
Failure currentFailure();

// "fixed line", two line breaks, the signed number, a space, the description.
QString failureMessage(const QString& firstLine, const Failure& failure);

// Runs a step whose failure is skipped without a word, so that the next step runs.
template <typename Step> void skipOnFailure(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

#pragma once

#include <QString>

// Where two long texts part, without printing a megabyte of either.
QString textDifference(const QString& actual, const QString& expected);

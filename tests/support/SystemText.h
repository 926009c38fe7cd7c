#pragma once

#include <QFont>
#include <QImage>
#include <QString>

// The text as the system itself draws it, black on white, in the font Qt resolves for the
// request: on Windows GDI's TextOutW, which draws the whole string at once, and elsewhere Qt's
// own drawing into an image. A program's drawing of the same text should ink the same rows.
QImage systemText(const QFont& font, const QString& text);

/*
 * Draws the text with QPainter on a white image two font heights tall, with one height free at the
 * left and half a height above.
 */
#include "SystemText.h"

#include <QFontMetrics>
#include <QPainter>

QImage systemText(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 2 * metrics.height(), 2 * metrics.height(),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(metrics.height(), metrics.height() / 2 + metrics.ascent(), text);
    return image;
}

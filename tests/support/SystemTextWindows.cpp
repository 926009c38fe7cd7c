/*
 * Draws the text with GDI into a memory bitmap and copies the pixels into a QImage. The margins
 * are one font height at the left and half a height above.
 */
#include "SystemText.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <windows.h>

#include <cstring>

QImage systemText(const QFont& font, const QString& text)
{
    const QFontInfo resolved(font);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 2 * metrics.height();
    const int height = 2 * metrics.height();

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so its row 0 is the image's row 0.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // A negative height asks for the character height, which is what a pixel size means; a
    // positive one would be taken as the cell height.
    HFONT handle = CreateFontW(
        -resolved.pixelSize(), 0, 0, 0, resolved.bold() ? FW_BOLD : FW_NORMAL, resolved.italic(),
        FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
        DEFAULT_PITCH, reinterpret_cast<const wchar_t*>(resolved.family().utf16()));
    HGDIOBJ oldFont = SelectObject(dc, handle);

    const RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, metrics.height(), metrics.height() / 2,
             reinterpret_cast<const wchar_t*>(text.utf16()), int(text.size()));
    // GDI may batch its drawing; it has to be finished before the pixels are read through the
    // pointer.
    GdiFlush();

    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), static_cast<const uchar*>(bits) + y * width * 4,
                    size_t(width) * 4);

    // SelectObject returns our own object as it puts the old one back, so it is deleted only once
    // the context has let go of it.
    DeleteObject(SelectObject(dc, oldFont));
    DeleteObject(SelectObject(dc, oldBitmap));
    DeleteDC(dc);
    return image;
}

#pragma once

// Window layouts are given in twips, 1/1440 inch: 15 to a pixel at 96 dots per inch, which is
// what a device-independent pixel stands for.
constexpr float twipsPerPixel = 15.0f;

constexpr float toTwips(int pixels)
{
    return float(pixels) * twipsPerPixel;
}

constexpr int toPixels(float twips)
{
    const float pixels = twips / twipsPerPixel;
    return int(pixels < 0 ? pixels - 0.5f : pixels + 0.5f);
}

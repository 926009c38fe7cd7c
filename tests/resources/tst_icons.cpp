// The committed icon files: PNGs for Qt, ICOs for the Windows resources.

#include "IcoFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

namespace {

const QString generated = QStringLiteral(SARVELO_GENERATED_ICONS);

// An unreadable file gives the same empty array as an empty one. In pngs the generated file has
// already been decoded before its bytes are compared, so two empty results cannot pass as equal.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A name and its sizes stand for files such as "db-48.png". The table below feeds both the
// decoding test and the check for missing or stray files.
struct Png {
    QString name;
    QList<int> sizes;
    bool toolbar;
};

// Window icons in several sizes, the toolbar images at 48, the application icon for hicolor.
const QList<Png> pngFiles = {
    {"mainform", {16, 32, 48, 64}, false},
    {"loginform", {16, 32, 48, 64}, false},
    {"db", {48}, true},
    {"run", {48}, true},
    {"clear", {48}, true},
    {"sarvelo", {16, 32, 48, 64, 128, 256}, false},
};

// One image of an .ico file; a list of these follows the order of the images in the file.
struct Expected {
    int size;
    int bits;
    // Below 8 bits it is two to the power of the depth: 2 for 1 bit, 16 for 4. The entry has one
    // byte for it, too small for 256.
    int colourCount; // as the directory entry states it: 0 for 8 bits and more
    QString png;     // a PNG drawn from the same raster, so with the same silhouette, if any
};

// Toolbar images may be put in an image list that takes this colour for transparent.
const QRgb maskColour = qRgb(192, 192, 192);

// Sets alpha to 255, so that a partly transparent pixel can be compared with maskColour by its
// colour alone.
QRgb opaqueColour(QRgb pixel)
{
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

} // namespace

// Lets a test data column hold the list, for addColumn and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(QList<Expected>)

class IconFiles : public QObject {
    Q_OBJECT

private slots:
    // Registers the compiled-in resource collection, so that the ":/icons" paths below resolve
    // whichever way it is linked.
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void pngs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("toolbar");
        for (const Png& png : pngFiles)
            for (int size : png.sizes) {
                const QString file = QString("%1-%2.png").arg(png.name).arg(size);
                QTest::newRow(qPrintable(file)) << file << size << png.toolbar;
            }
    }

    void pngs()
    {
        QFETCH(QString, file);
        QFETCH(int, size);
        QFETCH(bool, toolbar);
        // One format for all files gives plain, unpremultiplied alpha and colour. A file that
        // fails to load stays null through the conversion and is caught on the next line.
        const QImage image = QImage(generated + "/" + file).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), qPrintable(file + " does not decode"));
        QCOMPARE(image.size(), QSize(size, size));
        int opaque = 0, clear = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Partly transparent pixels count as neither opaque nor clear.
                opaque += qAlpha(pixel) == 255;
                clear += qAlpha(pixel) == 0;
                // Fully transparent pixels are left out, as their colour never shows.
                if (toolbar && qAlpha(pixel) > 0)
                    QVERIFY2(opaqueColour(pixel) != maskColour,
                             qPrintable(QString("%1,%2 has the mask colour").arg(x).arg(y)));
            }
        // Together the two counts reject an image that is blank and one that fills its whole
        // square.
        QVERIFY(opaque > 0);
        QVERIFY(clear > 0);
        // The program finds it under the same name in its resources.
        QCOMPARE(contents(":/icons/" + file), contents(generated + "/" + file));
    }

    void resourcesHoldEveryPng()
    {
        QStringList expected;
        for (const Png& png : pngFiles)
            for (int size : png.sizes)
                expected << QString("%1-%2.png").arg(png.name).arg(size);
        expected.sort();
        // The generated folder also holds .ico files, hence the filter. The resource folder is
        // listed without one, so anything in it besides these PNGs fails the test.
        QCOMPARE(QDir(generated).entryList({"*.png"}, QDir::Files, QDir::Name), expected);
        QCOMPARE(QDir(":/icons").entryList(QDir::Files, QDir::Name), expected);
    }

    void icos_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<Expected>>("images");
        // The two larger images name no PNG, so only the 16 pixel one is compared with a drawing.
        QTest::newRow("sarvelo") << "sarvelo.ico"
                                 << QList<Expected>{{32, 1, 2, ""},
                                                    {32, 4, 16, ""},
                                                    {16, 4, 16, "sarvelo-16.png"}};
        for (const char* name : {"mainform", "loginform"})
            QTest::newRow(name) << QString("%1.ico").arg(name)
                                << QList<Expected>{{32, 8, 0, QString("%1-32.png").arg(name)}};
        for (const char* name : {"db", "run", "clear"})
            QTest::newRow(name) << QString("%1.ico").arg(name)
                                << QList<Expected>{{48, 24, 0, QString("%1-48.png").arg(name)}};
    }

    void icos()
    {
        QFETCH(QString, file);
        QFETCH(QList<Expected>, images);
        QString error;
        const auto ico = readIcoFile(contents(generated + "/" + file), &error);
        QVERIFY2(ico, qPrintable(file + ": " + error));
        // Also keeps the index in ico->at(i) within range.
        QCOMPARE(ico->size(), images.size());
        for (qsizetype i = 0; i < images.size(); ++i) {
            const Expected& want = images[i];
            const IcoImage& got = ico->at(i);
            // The directory entry and the image's own header state size and depth separately, so
            // both are checked.
            QCOMPARE(got.entry.width, want.size);
            QCOMPARE(got.entry.height, want.size);
            QCOMPARE(got.entry.planes, 1);
            QCOMPARE(got.entry.bits, want.bits);
            QCOMPARE(got.entry.colourCount, want.colourCount);
            QCOMPARE(got.dib.width, want.size);
            QCOMPARE(got.dib.height, want.size);
            QCOMPARE(got.dib.bits, want.bits);

            // Stays null where no PNG is named, and the loop then skips the comparison with it.
            const QImage png =
                want.png.isEmpty()
                    ? QImage()
                    : QImage(generated + "/" + want.png).convertToFormat(QImage::Format_ARGB32);
            int opaque = 0, clear = 0;
            for (int y = 0; y < want.size; ++y)
                for (int x = 0; x < want.size; ++x) {
                    const bool transparent = got.dib.transparent(x, y);
                    const QRgb colour = got.dib.colour(x, y);
                    const QString at =
                        QString("%1 image %2 pixel %3,%4").arg(file).arg(i).arg(x).arg(y);
                    (transparent ? clear : opaque) += 1;
                    // Windows XORs the colour bitmap onto what the mask let through.
                    if (transparent)
                        QVERIFY2(colour == qRgb(0, 0, 0), qPrintable(at + " is not black"));
                    // The 24 bit images are the toolbar ones, where an opaque pixel of this colour
                    // would vanish in a masked image list.
                    if (want.bits == 24)
                        QVERIFY2(transparent || colour != maskColour,
                                 qPrintable(at + " has the mask colour"));
                    if (png.isNull())
                        continue;
                    const QRgb drawn = png.pixel(x, y);
                    // The mask has one bit for a pixel, so alpha is cut in the middle: 127 counts
                    // as transparent, 128 as opaque.
                    QVERIFY2(transparent == (qAlpha(drawn) < 128),
                             qPrintable(at + " differs from " + want.png + " in the mask"));
                    // Colours are compared only at 24 bits, since a palette cannot hold every
                    // colour of the PNG. Transparent pixels are black in the icon whatever the PNG
                    // has there.
                    if (want.bits == 24 && !transparent)
                        QVERIFY2(colour == opaqueColour(drawn),
                                 qPrintable(at + " differs from " + want.png + " in colour"));
                }
            // Counted for each image separately, so one good image cannot cover for a blank one.
            QVERIFY2(opaque > 0, qPrintable(file + " has an image without opaque pixels"));
            QVERIFY2(clear > 0, qPrintable(file + " has an image without transparent pixels"));
        }
    }
};

// Needs no display: QImage works without a GUI application.
QTEST_GUILESS_MAIN(IconFiles)
#include "tst_icons.moc"

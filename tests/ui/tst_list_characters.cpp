#include "FramedScreen.h"
#include "SystemText.h"
#include "app/Forms.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

FramedScreen* screen = nullptr;
QString screenProblem;

// The rows of an image that hold ink, dark on the light ground: the top one and how many.
struct InkRows {
    int top = -1;
    int count = 0;
};

InkRows inkRows(const QImage& image)
{
    InkRows ink;
    for (int y = 0; y < image.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = qGray(image.pixel(x, y)) < 160;
        if (!inked)
            continue;
        if (ink.top < 0)
            ink.top = y;
        ink.count = y - ink.top + 1;
    }
    return ink;
}

// How many columns of an image hold ink, from the first to the last.
int inkWidth(const QImage& image)
{
    return inkRows(image.transformed(QTransform().rotate(90))).count;
}

QFont listFont()
{
    return Forms::mainForm().findChild<ResultList*>(QStringLiteral("lvResult"))->font();
}

constexpr char16_t firstCharacter = u'!';
constexpr char16_t lastCharacter = u'~';

} // namespace

class ListCharactersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!screenProblem.isEmpty())
            QSKIP(qPrintable(screenProblem));
        QVERIFY2(screen->windowManagerProblem().isEmpty(),
                 qPrintable(screen->windowManagerProblem()));
        m_list = std::make_unique<ResultList>(nullptr);
        m_list->addColumnHeader(QStringLiteral("character"));
        for (char16_t character = firstCharacter; character <= lastCharacter; ++character)
            m_list->setItemText(m_list->addListItem(), QString(QChar(character)));
        m_list->resize(300, 400);
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }

    // Each printable ASCII character, in the list's font and in the message boxes', inks the
    // same rows in a cell of the list as the system's own drawing of it: none lost, no top or
    // foot cut off.
    void everyCharacterShowsWhole_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QChar>("character");
        const std::pair<const char*, QFont> fonts[] = {
            {"list", listFont()},
            {"message box", QApplication::font("QMessageBoxLabel")},
        };
        for (const auto& [name, font] : fonts) {
            for (char16_t character = firstCharacter; character <= lastCharacter; ++character)
                QTest::addRow("%s %c", name, char(character)) << font << QChar(character);
        }
    }
    void everyCharacterShowsWhole()
    {
        QFETCH(QFont, font);
        QFETCH(QChar, character);
        m_list->setFont(font);
        const QModelIndex index = m_list->model()->index(character.unicode() - firstCharacter, 0);
        m_list->scrollTo(index);
        // No focus frame or highlight around the cell, only its text.
        m_list->selectionModel()->clear();
        const QImage cell = m_list->viewport()->grab(m_list->visualRect(index)).toImage();
        const InkRows shown = inkRows(cell);
        const InkRows drawn = inkRows(systemText(font, QString(character)));
        QVERIFY2(drawn.count > 0, "the system draws nothing of it");
        QVERIFY2(shown.count == drawn.count,
                 qPrintable(QStringLiteral("the list inks %1 rows, the system %2")
                                .arg(shown.count)
                                .arg(drawn.count)));
    }

    // What a person sees: the query window's list with a negative number and a driver's name in
    // brackets, left as a picture to look at. The minus sign takes room of its own in the cell.
    void theQueryWindowShowsANegativeNumber()
    {
        m_list->hide();
        MainForm& form = Forms::mainForm();
        auto* list = form.findChild<ResultList*>(QStringLiteral("lvResult"));
        list->addColumnHeader(QStringLiteral("difference"));
        list->addColumnHeader(QStringLiteral("driver"));
        for (const auto& [difference, driver] :
             {std::pair{u"-2", u"[FreeTDS]"}, {u"2", u"(x) {y} _z_ |"}}) {
            const qint32 line = list->addListItem();
            list->setItemText(line, difference);
            list->setSubItem(line, 1, driver);
        }
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        list->selectionModel()->clear();
        QTest::qWait(200);

        const QPixmap desktop = form.screen()->grabWindow(0);
        QVERIFY(desktop.save(QDir::current().filePath(QStringLiteral("ui_list_characters.png"))));
        const auto shownCell = [&](int row) {
            const QRect cell = list->visualRect(list->model()->index(row, 0));
            const QPoint topLeft = list->viewport()->mapToGlobal(cell.topLeft());
            return desktop.copy(QRect(topLeft, cell.size())).toImage();
        };
        const int negative = inkWidth(shownCell(0));
        const int positive = inkWidth(shownCell(1));
        QVERIFY2(
            negative > positive,
            qPrintable(
                QStringLiteral("\"-2\" inks %1 columns, \"2\" %2").arg(negative).arg(positive)));
    }

    void cleanupTestCase() { m_list.reset(); }

private:
    std::unique_ptr<ResultList> m_list;
};

int main(int argc, char** argv)
{
    FramedScreen framed;
    screenProblem = framed.start();
    if (screenProblem.isEmpty()) {
        screen = &framed;
        framed.useForApplication();
    }
    QApplication application(argc, argv);
    ListCharactersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_list_characters.moc"

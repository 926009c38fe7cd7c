#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A password no text could hold by chance, and where a test looks for it.
namespace Secret {

extern const QString password;
// The same password mistyped by one character: a message that echoed it would give the real
// one away all the same.
extern const QString mistyped;

// True when the text holds the password, the form it takes in a connection string, or one of
// its words.
bool isIn(const QString& text);
// The same for bytes in UTF-8, UTF-16 or Latin-1.
bool isIn(const QByteArray& bytes);

// Of the files below the folders and the files given, those that hold the password.
QStringList filesHolding(const QStringList& folders, QStringList files);

// True when this process's command line or environment holds the password.
bool inThisProcess();

// Standard output and error go to a file until finish(), which gives back what was written.
// Output free of the password is passed on to standard error, so that nothing is lost.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    QByteArray finish();

private:
    int m_file = -1;
    int m_saved[2] = {-1, -1};
};

} // namespace Secret

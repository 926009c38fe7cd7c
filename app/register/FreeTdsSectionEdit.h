#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// A setting of a freetds.conf section to write: its value set (replaced, or added at the
// section's end), or, with an empty value, the setting removed.
struct FreeTdsSetting {
    QByteArray key;
    QByteArray value;
};

struct FreeTdsSectionEdit {
    QByteArray text;
    QStringList changes; // a line each: "added ...", "changed ... from ... to ...", "removed ..."
};

// The text of a freetds.conf with the section FreeTDS finds by that name holding the settings,
// every other line as it was: each line keeps its own line end, an added line takes the first
// line's, and a missing section is added at the end.
FreeTdsSectionEdit editFreeTdsSection(const QByteArray& text, const QByteArray& name,
                                      const QList<FreeTdsSetting>& settings);

// Whether FreeTDS reads the header of a section by that name back as that name, and each
// setting's line back as that setting, whole, in a file of CRLF lines too.
bool freeTdsReadsHeader(const QByteArray& name);
bool freeTdsReadsSetting(const FreeTdsSetting& setting);

/*
 * Lists which settings a server section gives, by name only, without their values.
 * freeTdsServerSettings tries the files in order and stops at the first whose text yields a list.
 * freeTdsSectionSettings makes one pass over a text, with [global] and the wanted section feeding
 * the same list, so a name set in both is listed twice.
 */
#include "db/FreeTdsServerNames.h"

#include "db/FreeTdsConfFiles.h"

#include <QFile>

namespace db {

namespace {

QString normalName(const QString& name)
{
    return name.simplified().toLower();
}

} // namespace

std::optional<QStringList> freeTdsSectionSettings(const QByteArray& confText, const QString& name)
{
    const QString wanted = normalName(name);
    if (wanted.isEmpty() || wanted == u"global")
        return std::nullopt;
    bool found = false;
    bool inside = false;
    QStringList settings;
    for (const QByteArray& rawLine : confText.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            const QString section = normalName(line.mid(1, end < 0 ? -1 : end - 1));
            inside = section == u"global" || section == wanted;
            found = found || section == wanted;
        } else if (inside && !line.startsWith(u';') && !line.startsWith(u'#') &&
                   line.contains(u'=')) {
            settings << normalName(line.section(u'=', 0, 0));
        }
    }
    // The list may hold [global] names without the section, so the flag decides. A section found
    // with nothing set gives an empty list, not none.
    if (!found)
        return std::nullopt;
    return settings;
}

std::optional<QStringList> freeTdsServerSettings(const QString& name)
{
    for (const QString& path : freeTdsConfFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto settings = freeTdsSectionSettings(file.readAll(), name))
            return settings;
    }
    return std::nullopt;
}

} // namespace db

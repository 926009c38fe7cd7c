#include "ui/query/FillYield.h"

#include <QCoreApplication>

void FillYield::operator()()
{
    if (m_sinceLast.isValid() && !m_sinceLast.hasExpired(interval))
        return;
    QCoreApplication::processEvents();
    // Timed from the yield's end, so that the yield's own cost stays a small share of the fill
    // wherever it is dear.
    m_sinceLast.start();
}

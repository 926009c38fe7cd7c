#pragma once

#include <QIcon>

// A window icon from every size of it that the program carries.
QIcon iconOfAllSizes(const QString& name);

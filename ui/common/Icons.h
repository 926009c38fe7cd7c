#pragma once

#include <QIcon>

// A window icon from every size of it that the program carries.
QIcon iconOfAllSizes(const QString& name);

// A 48 x 48 toolbar image by its key.
QIcon toolbarImage(const QString& key);

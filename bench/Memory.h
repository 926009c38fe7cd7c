#pragma once

#include <QtGlobal>

// The process's resident memory, after handing freed heap pages back to the system, so that
// what is left is what is still in use.
qint64 residentBytes();

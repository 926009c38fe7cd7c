#pragma once

// Reads what a linked Windows executable holds for the loader: its header, the functions it
// imports from each DLL, and the resources of its .rsrc section.

#include "ResFile.h"

#include <QMap>

#include <optional>

struct PeFile {
    int machine = 0;   // 0x8664: x86-64
    int subsystem = 0; // 2: the graphical subsystem
    // DLL name in lower case -> the functions imported by name (by ordinal: "#n")
    QMap<QString, QStringList> imports;
    QList<Resource> resources; // in directory order: type, then name, then language
};

std::optional<PeFile> readPeFile(const QByteArray& data, QString* error);

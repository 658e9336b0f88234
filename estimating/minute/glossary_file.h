#pragma once
// Reading a glossary file (".GLO", a byte copy of the buffer database): what
// decides that a file is a glossary before it replaces the buffer, and the
// entries' image rows it holds. Both read any file without writing to it.

#include "glossary_store.h"

namespace kz {

// Whether `path` opens as an estimate-kind database: a task table of the
// current width and a minute table.
bool isGlossaryFile(const QString &path);
// The image rows of the glossary database at `path`, by number, at most 999
// (read errors give what could be read).
QList<GlossaryImage> readGlossaryImages(const QString &path);

} // namespace kz

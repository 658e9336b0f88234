#pragma once
// Layout files of the command bar (".ATB"): the user's arrangement of the
// whole bar kept from one run to the next. A layout holds the five display
// settings, every band (visibility, docking place, ordered entries) and the
// ordered entries of every menu tool. Tool texts and states are not part of
// it: the program sets those itself after loading.
//
// The file format is described in bar_layout.cpp. Writing goes through a
// temporary file and a rename, so a reader never sees half a layout; loading
// reads and checks the whole file before it changes anything, so a damaged
// file leaves the bar as it was.

#include <QByteArray>
#include <QString>

namespace kz::bar {

class CommandBar;

// The layout of `bar` as the text of a layout file.
QByteArray layoutText(const CommandBar &bar);
// Applies a layout text; false (bar unchanged, `error` set) when the text is
// not a layout of a known version. Entries naming tools the bar does not have
// are left out; bands the bar does not have are created.
bool applyLayoutText(CommandBar &bar, const QByteArray &text, QString *error = nullptr);

// Saves the layout into `path`; false with `error` set when it cannot be written.
bool saveLayout(const CommandBar &bar, const QString &path, QString *error = nullptr);
// Loads the layout of `path`; false with `error` set when the file is missing,
// unreadable or not a layout (the bar then stays as it was).
bool loadLayout(CommandBar &bar, const QString &path, QString *error = nullptr);

} // namespace kz::bar

/*
 * Saves the arrangement of a command bar as text and restores it. Writing goes from the bar
 * through layoutText() to a file; reading goes through parseLayout() into a ParsedLayout, and only
 * a text that parsed completely is applied to the bar. The escaping of names and ids supports both
 * directions, since it keeps TABs and line breaks out of fields and lets the reader split lines
 * and fields blindly. Functions that can fail return false and fill `error` if the caller gave
 * one.
 */
#include "bar_layout.h"
#include "platform/sys/durable_files.h"

#include "command_bar.h"

#include <QFile>
#include <QSaveFile>

// The layout file format, version 1.
//
// UTF-8 text, lines ending with LF (a CR before it is ignored), one record a
// line, fields separated by a TAB. In names and ids a backslash, a TAB, a
// line break and a carriage return are written as "\\", "\t", "\n" and "\r".
//
//     KZATB        1
//     setting      PersonalizedMenus   0
//     setting      LargeIcons          0|1
//     setting      ShowToolTips        0|1
//     setting      ShowShortcutsInToolTips 0|1
//     setting      MenuAnimations      0
//     band         <name>  menubar|toolbar  <visible 0|1>  top|bottom|left|right|floating  <line>
//     menu         <tool id>
//     entry        <tool id>
//     separator
//
// The first line names the format and its version; a reader refuses any other
// version. "entry" and "separator" lines belong to the band or menu record
// above them, in order. Unknown setting names are skipped, so a later version
// may add settings without breaking older readers of the same version.

namespace kz::bar {

namespace {

constexpr char kMagic[] = "KZATB";
constexpr int kVersion = 1;

struct DockAreaName
{
    DockArea area;
    const char *name;
};

// Used in both directions, for writing and for reading, so a new area needs a single row here. The
// names are part of the file format: changing one makes layouts already saved unreadable.
constexpr DockAreaName kDockAreaNames[] = {
    {DockArea::Top, "top"},       {DockArea::Bottom, "bottom"},     {DockArea::Left, "left"},
    {DockArea::Right, "right"},   {DockArea::Floating, "floating"},
};

// The backslash is escaped as well; otherwise a name holding a backslash followed by "t" would be
// read back as a TAB.
QString escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// Undoes escaped() in one pass from left to right. Separate replacements would go wrong: in two
// backslashes followed by "t", the first backslash consumes the second, and the "t" stays a
// letter.
QString unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        // Any other escaped character stands for itself, which covers the double backslash; an
        // unknown escape merely loses its backslash.
        out += next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
             : next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
             : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                        : next;
    }
    return out;
}

QString dockAreaName(DockArea area)
{
    for (const DockAreaName &d : kDockAreaNames) {
        if (d.area == area)
            return QString::fromLatin1(d.name);
    }
    // Reached only for an area absent from the table; the written line still names an area the
    // reader accepts.
    return QStringLiteral("top");
}

// Leaves `*area` untouched when the name is unknown.
bool dockAreaOfName(const QString &name, DockArea *area)
{
    for (const DockAreaName &d : kDockAreaNames) {
        if (name == QLatin1String(d.name)) {
            *area = d.area;
            return true;
        }
    }
    return false;
}

// --- What a layout holds, parsed before anything is applied ------------------

struct ParsedList
{
    QString name;        // band name or menu tool id
    bool menuBar = false;
    bool visible = true;
    DockArea area = DockArea::Top;
    int line = 0;
    QStringList entries;
};

struct ParsedLayout
{
    BarSettings settings;
    std::vector<ParsedList> bands;
    std::vector<ParsedList> menus;
};

// Separators get a line of their own without an id, so that parseLayout() can recreate them with
// separatorEntry().
void writeEntries(QString &out, const QStringList &entries)
{
    for (const QString &entry : entries)
        out += isSeparator(entry) ? QStringLiteral("separator\n") : QStringLiteral("entry\t") + escaped(entry) + QLatin1Char('\n');
}

QString settingsText(const BarSettings &s)
{
    // Flags convert to int, so they are written as 0 or 1.
    const auto line = [](const char *name, int value) {
        return QStringLiteral("setting\t%1\t%2\n").arg(QLatin1String(name)).arg(value);
    };
    return line("PersonalizedMenus", s.personalizedMenus) + line("LargeIcons", s.largeIcons)
         + line("ShowToolTips", s.showToolTips) + line("ShowShortcutsInToolTips", s.showShortcutsInToolTips)
         + line("MenuAnimations", s.menuAnimations);
}

// `*value` is written only on success, so a caller's default survives bad text.
bool parseInt(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

// An unknown name still returns true, but the shape is checked first: even a setting this reader
// does not know must have three fields and a whole number as its value.
bool parseSetting(const QStringList &f, BarSettings &s)
{
    int value = 0;
    if (f.size() != 3 || !parseInt(f[2], &value))
        return false;
    const QString &name = f[1];
    // This setting and MenuAnimations are kept as numbers; the other three are reduced to on or
    // off, so 5 reads as on.
    if (name == QLatin1String("PersonalizedMenus"))
        s.personalizedMenus = value;
    else if (name == QLatin1String("LargeIcons"))
        s.largeIcons = value != 0;
    else if (name == QLatin1String("ShowToolTips"))
        s.showToolTips = value != 0;
    else if (name == QLatin1String("ShowShortcutsInToolTips"))
        s.showShortcutsInToolTips = value != 0;
    else if (name == QLatin1String("MenuAnimations"))
        s.menuAnimations = value;
    return true;
}

// Expects the six fields of a "band" line, the word itself being f[0]. On failure the band may be
// half filled, which does no harm because the caller then drops the whole layout.
bool parseBand(const QStringList &f, ParsedList &band)
{
    if (f.size() != 6 || f[1].isEmpty())
        return false;
    band.name = unescaped(f[1]);
    if (f[2] != QLatin1String("menubar") && f[2] != QLatin1String("toolbar"))
        return false;
    band.menuBar = f[2] == QLatin1String("menubar");
    int visible = 0;
    if (!parseInt(f[3], &visible) || !dockAreaOfName(f[4], &band.area) || !parseInt(f[5], &band.line))
        return false;
    band.visible = visible != 0;
    return true;
}

// Always returns false, so a caller can report and leave in a single return statement.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Reads the whole text into `layout`; false on the first malformed line.
bool parseLayout(const QByteArray &text, ParsedLayout &layout, QString *error)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The whole first line must match exactly, which rejects another version as well as an
    // unrelated file. An empty text splits into one empty line and fails here too.
    if (lines.isEmpty() || lines.first() != QStringLiteral("%1\t%2").arg(QLatin1String(kMagic)).arg(kVersion))
        return fail(error, QStringLiteral("not a command-bar layout of version %1").arg(kVersion));
    // The list that "entry" and "separator" lines go to; null until the first band or menu, so an
    // entry before that is malformed. It points into a vector that may move its elements as it
    // grows, so it is set again after every emplace_back().
    ParsedList *current = nullptr;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        // Blank lines are skipped; the line feed that ends the last record leaves one behind after
        // the split.
        if (line.isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        bool ok = true;
        if (f[0] == QLatin1String("setting")) {
            // A setting leaves `current` alone, so entries after it still go to the band or menu
            // above.
            ok = parseSetting(f, layout.settings);
        } else if (f[0] == QLatin1String("band")) {
            layout.bands.emplace_back();
            ok = parseBand(f, layout.bands.back());
            current = &layout.bands.back();
        } else if (f[0] == QLatin1String("menu") && f.size() == 2 && !f[1].isEmpty()) {
            layout.menus.emplace_back();
            layout.menus.back().name = unescaped(f[1]);
            current = &layout.menus.back();
        } else if (f[0] == QLatin1String("entry") && f.size() == 2 && current && !f[1].isEmpty()) {
            current->entries.append(unescaped(f[1]));
        } else if (f[0] == QLatin1String("separator") && f.size() == 1 && current) {
            current->entries.append(separatorEntry());
        } else {
            ok = false;
        }
        if (!ok)
            return fail(error, QStringLiteral("line %1 of the layout is malformed").arg(n + 1));
    }
    return true;
}

void applyBand(CommandBar &bar, const ParsedList &parsed)
{
    // A band the bar lacks is created; bands of the bar that the layout does not mention are left
    // as they are.
    Band *band = bar.band(parsed.name);
    if (!band)
        band = bar.addBand(parsed.name, parsed.menuBar);
    // Loading a layout is no closing by the user: no notification.
    const bool guard = band->guard();
    band->setGuard(true);
    band->setVisible(parsed.visible);
    // Puts back the earlier guard instead of clearing it, so a caller that had set it keeps it.
    band->setGuard(guard);
    band->setDock(parsed.area, parsed.line);
    band->setEntries(parsed.entries);
}

} // namespace

// Bands come first, then menus, each followed at once by its entries, since the reader attaches
// entries to the record above them.
QByteArray layoutText(const CommandBar &bar)
{
    QString out = QStringLiteral("%1\t%2\n").arg(QLatin1String(kMagic)).arg(kVersion);
    out += settingsText(bar.settings());
    for (int i = 0; i < bar.bandCount(); ++i) {
        const Band *band = bar.bandAt(i);
        // Joined, never substituted: a band's name may hold "%1".
        out += QStringList{QStringLiteral("band"), escaped(band->name()),
                           band->isMenuBar() ? QStringLiteral("menubar") : QStringLiteral("toolbar"),
                           QString::number(band->isVisible() ? 1 : 0), dockAreaName(band->dockArea()),
                           QString::number(band->dockLine())}
                   .join(QLatin1Char('\t'))
            + QLatin1Char('\n');
        writeEntries(out, band->entries());
    }
    for (int i = 0; i < bar.toolCount(); ++i) {
        const Tool *tool = bar.toolAt(i);
        // Only menu tools own a list of entries; the other tools leave no trace in the layout.
        if (tool->kind() != ToolKind::Menu)
            continue;
        out += QStringLiteral("menu\t") + escaped(tool->id()) + QLatin1Char('\n');
        writeEntries(out, tool->menuEntries());
    }
    return out.toUtf8();
}

bool applyLayoutText(CommandBar &bar, const QByteArray &text, QString *error)
{
    // Parsed in full before the bar is touched, so a malformed line changes nothing. Settings
    // missing from the text take the defaults of BarSettings, not the bar's present values.
    ParsedLayout layout;
    if (!parseLayout(text, layout, error))
        return false;
    // Redrawing is suspended during the changes, then returned to its former state, which may
    // already have been off.
    const bool redraw = bar.redraw();
    bar.setRedraw(false);
    bar.setSettings(layout.settings);
    for (const ParsedList &band : layout.bands)
        applyBand(bar, band);
    for (const ParsedList &menu : layout.menus) {
        // Unlike bands, tools are not created: a menu id that is unknown, or that now names
        // another kind of tool, is skipped without an error.
        Tool *tool = bar.tool(menu.name);
        if (tool && tool->kind() == ToolKind::Menu)
            tool->setMenuEntries(menu.entries);
    }
    bar.setRedraw(redraw);
    return true;
}

bool saveLayout(const CommandBar &bar, const QString &path, QString *error)
{
    // QSaveFile writes to a temporary file that replaces the target on commit, so an early return
    // leaves the previous layout in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    // The result needs no test here, because QSaveFile remembers a failed write and refuses the
    // commit.
    file.write(layoutText(bar));
    if (!sys::commitDurably(file))
        return fail(error, file.errorString());
    return true;
}

bool loadLayout(CommandBar &bar, const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.errorString());
    return applyLayoutText(bar, file.readAll(), error);
}

} // namespace kz::bar

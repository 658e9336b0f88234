#include "registry_store.h"
#include "durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringList>

namespace kz::sys {

namespace {

struct Entry
{
    QString name;
    RegistryData data;
};

struct Section
{
    QString key; // normalised
    QList<Entry> entries;
};

using Sections = QList<Section>;

constexpr QLatin1StringView kHeader("; Registry store of the suite: one section per key.");

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Escapes of string data and quoted names: backslash, quote, line breaks, NUL.
struct Escape
{
    QChar plain;
    QChar code;
};
constexpr Escape kEscapes[] = {
    {u'\\', u'\\'}, {u'"', u'"'}, {u'\n', u'n'}, {u'\r', u'r'}, {QChar(0), u'0'},
};

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const auto it = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                     [c](const Escape &e) { return e.plain == c; });
        if (it == std::end(kEscapes)) {
            out += c;
        } else {
            out += u'\\';
            out += it->code;
        }
    }
    return out;
}

QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar code = text[++i];
        const auto it = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                     [code](const Escape &e) { return e.code == code; });
        out += it == std::end(kEscapes) ? code : it->plain;
    }
    return out;
}

QString formatData(const RegistryData &data)
{
    if (const auto *text = std::get_if<QString>(&data))
        return QLatin1String("sz:") + escaped(*text);
    if (const auto *number = std::get_if<quint32>(&data))
        return QStringLiteral("dword:%1").arg(*number, 8, 16, QLatin1Char('0'));
    const QByteArray &bytes = std::get<QByteArray>(data);
    return QLatin1String("hex:") + QString::fromLatin1(bytes.toHex(','));
}

std::optional<RegistryData> parseData(QStringView text)
{
    if (text.startsWith(u"sz:"))
        return RegistryData(unescaped(text.mid(3)));
    if (text.startsWith(u"dword:")) {
        bool ok = false;
        const quint32 number = text.mid(6).toUInt(&ok, 16);
        return ok ? std::optional<RegistryData>(number) : std::nullopt;
    }
    if (text.startsWith(u"hex:")) {
        QByteArray hex = text.mid(4).toLatin1();
        hex.replace(',', QByteArray());
        return RegistryData(QByteArray::fromHex(hex));
    }
    return std::nullopt;
}

QString formatName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("@") : u'"' + escaped(name) + u'"';
}

// Splits a value line into its name and data text; false for a malformed line.
bool splitValueLine(QStringView line, QString *name, QStringView *dataText)
{
    if (line.startsWith(u"@=")) {
        name->clear();
        *dataText = line.mid(2);
        return true;
    }
    if (!line.startsWith(u'"'))
        return false;
    qsizetype i = 1;
    while (i < line.size() && line[i] != u'"')
        i += line[i] == u'\\' ? 2 : 1;
    if (i + 1 >= line.size() || line[i + 1] != u'=')
        return false;
    *name = unescaped(line.mid(1, i - 1));
    *dataText = line.mid(i + 2);
    return true;
}

Sections parseSections(const QString &content)
{
    Sections sections;
    const QStringList lines = content.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = QStringView(line).trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            sections.append({normalisedKeyPath(trimmed.mid(1, trimmed.size() - 2).toString()), {}});
            continue;
        }
        QString name;
        QStringView dataText;
        if (sections.isEmpty() || !splitValueLine(line, &name, &dataText))
            continue;
        if (const auto data = parseData(dataText))
            sections.last().entries.append({name, *data});
    }
    return sections;
}

QString formatSections(const Sections &sections)
{
    QString out = kHeader + u'\n';
    for (const Section &section : sections) {
        out += u'\n' + (u'[' + section.key + u']') + u'\n';
        for (const Entry &entry : section.entries)
            out += formatName(entry.name) + u'=' + formatData(entry.data) + u'\n';
    }
    return out;
}

Sections readSections(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseSections(QString::fromUtf8(file.readAll()));
}

bool writeSections(const QString &filePath, const Sections &sections)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(formatSections(sections).toUtf8());
    return commitDurably(file);
}

Section *findSection(Sections &sections, const QString &key)
{
    for (Section &section : sections)
        if (sameText(section.key, key))
            return &section;
    return nullptr;
}

const Section *findSection(const Sections &sections, const QString &key)
{
    return findSection(const_cast<Sections &>(sections), key);
}

qsizetype findEntry(const Section &section, const QString &name)
{
    for (qsizetype i = 0; i < section.entries.size(); ++i)
        if (sameText(section.entries[i].name, name))
            return i;
    return -1;
}

bool hasSubkeys(const Sections &sections, const QString &key)
{
    const QString prefix = key + u'\\';
    return std::any_of(sections.begin(), sections.end(), [&prefix](const Section &section) {
        return section.key.startsWith(prefix, Qt::CaseInsensitive);
    });
}

} // namespace

RegistryType typeOf(const RegistryData &data)
{
    static constexpr RegistryType kTypes[] = {RegistryType::String, RegistryType::Binary,
                                              RegistryType::Dword};
    return kTypes[data.index()];
}

QString normalisedKeyPath(const QString &keyPath)
{
    return keyPath.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

RegistryStore::RegistryStore(QString filePath) : m_filePath(std::move(filePath)) {}

bool RegistryStore::isWritable() const
{
    const QFileInfo file(m_filePath);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

bool RegistryStore::keyExists(const QString &keyPath) const
{
    const QString key = normalisedKeyPath(keyPath);
    const Sections sections = readSections(m_filePath);
    return !key.isEmpty() && (findSection(sections, key) || hasSubkeys(sections, key));
}

bool RegistryStore::createKey(const QString &keyPath)
{
    const QString key = normalisedKeyPath(keyPath);
    if (key.isEmpty())
        return false;
    Sections sections = readSections(m_filePath);
    if (findSection(sections, key))
        return true;
    if (!isWritable())
        return false;
    sections.append({key, {}});
    return writeSections(m_filePath, sections);
}

bool RegistryStore::deleteKey(const QString &keyPath)
{
    const QString key = normalisedKeyPath(keyPath);
    Sections sections = readSections(m_filePath);
    const Section *section = findSection(sections, key);
    if (!section || hasSubkeys(sections, key) || !isWritable())
        return false;
    sections.removeAt(section - sections.constData());
    return writeSections(m_filePath, sections);
}

std::optional<RegistryData> RegistryStore::value(const QString &keyPath, const QString &name) const
{
    const Sections sections = readSections(m_filePath);
    const Section *section = findSection(sections, normalisedKeyPath(keyPath));
    if (!section)
        return std::nullopt;
    const qsizetype index = findEntry(*section, name);
    return index < 0 ? std::nullopt : std::optional<RegistryData>(section->entries[index].data);
}

bool RegistryStore::setValue(const QString &keyPath, const QString &name, const RegistryData &data)
{
    const QString key = normalisedKeyPath(keyPath);
    if (key.isEmpty() || !isWritable())
        return false;
    Sections sections = readSections(m_filePath);
    Section *section = findSection(sections, key);
    if (!section) {
        sections.append({key, {}});
        section = &sections.last();
    }
    const qsizetype index = findEntry(*section, name);
    if (index < 0)
        section->entries.append({name, data});
    else
        section->entries[index].data = data;
    return writeSections(m_filePath, sections);
}

bool RegistryStore::deleteValue(const QString &keyPath, const QString &name)
{
    Sections sections = readSections(m_filePath);
    Section *section = findSection(sections, normalisedKeyPath(keyPath));
    const qsizetype index = section ? findEntry(*section, name) : -1;
    if (index < 0 || !isWritable())
        return false;
    section->entries.removeAt(index);
    return writeSections(m_filePath, sections);
}

} // namespace kz::sys

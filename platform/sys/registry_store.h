#pragma once
// The registry of the suite: a small store of keys and typed values kept in a
// text file of our own, in place of the Windows registry.
//
// One file holds many keys, one section per key path ("[HKEY_CURRENT_USER\a\b]"),
// with one line per value:
//   "name"=sz:text            a string (backslash, line breaks and NUL escaped)
//   "name"=dword:0000002a     a 32-bit number, in hexadecimal
//   "name"=hex:01,ff          binary data
//   @=sz:text                 the key's unnamed value
// Key paths and value names compare without regard to case, as on Windows.
//
// Every operation reads the file, acts and, when something changed, rewrites
// the whole file through a temporary file (QSaveFile), so two programs of the
// suite that share the file always see each other's last complete write. A
// store whose file (or, when the file is missing, whose folder) the user may
// not write refuses every change and leaves the file untouched: this is how the
// machine-wide keys stay read-only for ordinary users.

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace kz::sys {

// The three value types the suite uses, with the numbers Windows gives them.
enum class RegistryType { String = 1, Binary = 3, Dword = 4 };

// A value's data: text, bytes or a 32-bit number (the variant's alternative is
// the value's type).
using RegistryData = std::variant<QString, QByteArray, quint32>;

RegistryType typeOf(const RegistryData &data);

class RegistryStore
{
public:
    explicit RegistryStore(QString filePath);

    const QString &filePath() const { return m_filePath; }

    // True when changes can be written (file writable, or missing in a writable folder).
    bool isWritable() const;

    // Keys. Key paths use "\" between levels; empty levels are ignored.
    bool keyExists(const QString &keyPath) const;
    // Creates the key or finds it when it exists.
    bool createKey(const QString &keyPath);
    // Deletes a key that has no subkeys (a key with subkeys is refused).
    bool deleteKey(const QString &keyPath);

    // Values. An empty name is the key's unnamed value.
    std::optional<RegistryData> value(const QString &keyPath, const QString &name) const;
    // Stores the value, creating the key when it is missing.
    bool setValue(const QString &keyPath, const QString &name, const RegistryData &data);
    bool deleteValue(const QString &keyPath, const QString &name);

private:
    QString m_filePath;
};

// The canonical form of a key path: levels joined by a single "\".
QString normalisedKeyPath(const QString &keyPath);

} // namespace kz::sys

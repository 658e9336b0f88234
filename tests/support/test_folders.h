#pragma once
// Test support: a complete set of temporary folders for the suite (program,
// data, temp, system and Windows folders) named through the KZ_*_DIR variables,
// with the folder globals reset, so each test starts as on a fresh machine.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kz {

class TestFolders
{
public:
    TestFolders();
    ~TestFolders();

    QString program() const { return path("program/"); }
    QString data() const { return path("data/"); }
    QString temp() const { return path("temp/"); }
    QString system() const { return path("system/"); }
    QString windows() const { return path("windows/"); }

    // Writes `lines` (joined with "\n", each ending with one) into `path`.
    static void writeLines(const QString &path, const QStringList &lines);
    static QStringList readLines(const QString &path);
    // Writes a language file of the given version and messages (101 onward).
    void writeLanguageFile(const QString &name, const QString &version, const QStringList &messages = {}) const;

private:
    QString path(const char *child) const;
    QTemporaryDir m_root;
    QList<QPair<QByteArray, QByteArray>> m_savedEnvironment;
};

} // namespace kz

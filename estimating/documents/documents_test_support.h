#pragma once
// Test support of the estimate documents (used by the *_test.cpp files only):
// fresh suite folders with an estimates root, every message reading "<n>" so
// that tests can tell which message was shown, scripted prompts, an empty
// window registry, and estimate files made by the real database creation.

#include "common/databases/estimate_database.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "estimating/commandbar/window_registry.h"
#include "estimating/documents/document_host.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>

namespace kz {

class DocumentsTestBed
{
public:
    DocumentsTestBed()
    {
        for (int number = 101; number < 10000; ++number)
            setMessageForTests(number, QStringLiteral("<%1>").arg(number));
        setMessageForTests(7002, QStringLiteral("French"));
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        EstimatesRoot = m_folders.data() + QStringLiteral("estimates");
        for (const QString &folder : {cacheFolder(), recoveryFolder(), lastSaveFolder(), documentsFolder(), user()})
            QDir().mkpath(folder);
        EstimateWindows.reset();
        CurrentWindowIndex = 0;
        documentHost() = DocumentHost();
    }
    ~DocumentsTestBed()
    {
        EstimateWindows.reset();
        documentHost() = DocumentHost();
        clearMessageTableForTests();
    }

    // The folder where the user keeps estimates.
    QString user() const { return m_folders.data() + QStringLiteral("user/"); }
    ScriptedPrompts &prompts() { return *m_prompts; }
    // True when message `number` was shown (alone or inside a longer text).
    bool shown(int number)
    {
        const QString tag = QStringLiteral("<%1>").arg(number);
        for (const QString &text : m_prompts->messageTexts()) {
            if (text.contains(tag))
                return true;
        }
        return false;
    }

    // A new estimate database with its default options.
    static void makeEstimate(const QString &path) { CreateEstimateDatabase(path, true, false, false); }

    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeContent(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data);
    }
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

private:
    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
};

} // namespace kz

#pragma once
// Test support of the estimate documents (used by the *_test.cpp files only):
// fresh suite folders with an estimates root, every message reading "<n>" so
// that tests can tell which message was shown, scripted prompts, an empty
// window registry, and estimate files made by the real database creation.

#include "common/settings_file.h"
#include "common/estimatefile/estimate_database.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/scripted_prompts.h"
#include "estimating/estimate/window_registry.h"
#include "document_host.h"
#include "common/estimatefile/estimate_archive.h"
#include "estimate_document.h"
#include "tests/support/test_folders.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace kz {

// The subsystems' option values of an estimate held by a test.
struct HeldOptions
{
    EstimateRates rates;
    TreeLevelFonts levelFonts;
    EnvironmentVariables variables;
    ColumnLayouts layouts;
    OptionTargets targets() { return {rates, levelFonts, variables, layouts}; }
};

// An estimate window without a screen: it keeps its document state and its
// database connection on the working copy, and records what was asked of it.
class FakeEstimateWindow : public RegisteredEstimateWindow, public EstimateDocument
{
public:
    explicit FakeEstimateWindow(int slot) : m_slot(slot) {}

    View TheWhereAmI() const override { return viewOfLetter(m_view); }
    EstimateContext *estimateContext() override { return context; }
    void unloadWindow() override
    {
        m_database.close();
        m_state.fileLock.release();
        unloaded = true;
    }
    void setWindowEnabled(bool) override {}
    void setTreeEnabled(bool) override {}
    void setGridEnabled(int, bool) override {}
    void focusTree() override {}
    void focusGrid(int) override {}
    void closeEstimate() override {}
    void commitAndBeginTransaction() override {}
    void activateWindow() override { activated = true; }

    EstimateDocumentState &documentState() override { return m_state; }
    OptionTargets optionTargets() override { return held.targets(); }
    void priceWhatWasNeverStored() override {}
    void loadEstimate() override
    {
        loaded = true;
        reopenDatabase();
    }
    void closeDatabase() override { m_database.close(); }
    void reopenDatabase() override
    {
        m_database = db::Workspace::defaultWorkspace().openDatabase(EstimateWindows[m_slot].WindowFilePath);
    }
    db::Database database() override { return m_database; }
    void prepareForSave() override { ++preparedForSave; }
    QString storeWorkbooks() override { return storeError; }
    bool usesNewerTreeColumns() override { return newerColumns; }
    void closeOpenMinute() override { ++minuteClosed; }
    void setFileCaption(const QString &path) override { caption = path; }

    QString m_view = QStringLiteral("A");
    bool loaded = false;
    bool activated = false;
    bool unloaded = false;
    int preparedForSave = 0;
    int minuteClosed = 0;
    QString storeError;
    bool newerColumns = false;
    QString caption;
    HeldOptions held;
    EstimateContext *context = nullptr; // the estimate shown, when a test gives one

private:
    int m_slot;
    EstimateDocumentState m_state;
    db::Database m_database;
};

class DocumentsTestBed
{
public:
    DocumentsTestBed()
    {
        for (int number = 101; number < 10000; ++number)
            setMessageForTests(number, QStringLiteral("<%1>").arg(number));
        setMessageForTests(7002, QStringLiteral("French"));
        setMessageForTests(5588, QStringLiteral("Vazuziv"));
        DataPath = m_folders.data();
        TempPath = m_folders.temp();
        SetEstimatesRoot();
        for (const QString &folder : {cacheFolder(), recoveryFolder(), lastSaveFolder(), documentsFolder(), user()})
            QDir().mkpath(folder);
        EstimateWindows.reset();
        CurrentWindowIndex = 0;
        documentHost() = DocumentHost();
        documentHost().createEstimateWindow = [this](int slot) -> RegisteredEstimateWindow * {
            m_windows.push_back(std::make_unique<FakeEstimateWindow>(slot));
            return m_windows.back().get();
        };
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
    // A new estimate zipped into "<name>.DVZ" of the user folder, as saving leaves it.
    QString makeArchive(const QString &name) const
    {
        const QString dev = user() + name + QStringLiteral(".DEV");
        makeEstimate(dev);
        EXPECT_TRUE(ZipOrUnzipEstimate(dev, {}, ArchiveMode::Beside));
        return user() + name + QStringLiteral(".DVZ");
    }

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

    FakeEstimateWindow *window(int slot) { return dynamic_cast<FakeEstimateWindow *>(EstimateWindows[slot].SlotWindow); }

private:
    TestFolders m_folders;
    ScopedScriptedPrompts m_prompts;
    std::vector<std::unique_ptr<FakeEstimateWindow>> m_windows;
};

} // namespace kz

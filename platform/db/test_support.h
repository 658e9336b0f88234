#pragma once
// The layer's tests on both engines: a fixture parameterised by the engine,
// whose path() names a database of a temporary folder, or of a folder of the
// test server that scripts/test.sh starts (KZ_TEST_SERVER, the role in
// PGUSER). Without a server the server's half reports itself skipped.

#include "platform/db/location.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz::db {

enum class TestEngine { File, Server };

inline QString testServer()
{
    return qEnvironmentVariable("KZ_TEST_SERVER");
}

inline auto engines()
{
    return ::testing::Values(TestEngine::File, TestEngine::Server);
}

inline std::string engineName(const ::testing::TestParamInfo<TestEngine> &info)
{
    return info.param == TestEngine::File ? "File" : "Server";
}

class EngineTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        if (!onServer())
            return;
        if (testServer().isEmpty())
            GTEST_SKIP() << "no PostgreSQL test server (scripts/test.sh starts one and sets KZ_TEST_SERVER)";
        static int folders = 0;
        m_folder = testServer() + QStringLiteral("/kzt%1_%2").arg(QCoreApplication::applicationPid()).arg(++folders);
    }

    void TearDown() override
    {
        if (m_folder.isEmpty())
            return;
        try {
            for (const QString &name : listDatabases(m_folder))
                removeDatabase(databaseLocation(m_folder, name));
        } catch (const Error &error) {
            ADD_FAILURE() << "the test's databases could not be dropped: " << error.what();
        }
    }

    bool onServer() const { return GetParam() == TestEngine::Server; }
    // The folder of the test's databases.
    QString folder() const { return onServer() ? m_folder : m_dir.path(); }
    QString path(const QString &name = QStringLiteral("test.db")) const { return databaseLocation(folder(), name); }

    QTemporaryDir m_dir;
    QString m_folder;
};

// Skips what only a file has (its bytes, its log, its permissions).
#define KZ_FILE_ONLY(why)                                                                                                   \
    if (onServer())                                                                                                         \
    GTEST_SKIP() << "files only: " why

} // namespace kz::db

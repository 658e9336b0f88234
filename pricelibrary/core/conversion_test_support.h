#pragma once
// The folders of a conversion test: the generated library in the working
// folder, an empty database folder, and the log the passes write.

#include "pricelibrary/core/fixture_library_test_support.h"
#include "pricelibrary/core/materials.h"

#include "tests/support/language_file.h"
#include "tests/support/test_folders.h"

#include <gtest/gtest.h>

namespace kz::pricelib {

class ConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        m_library = m_folders.temp() + QStringLiteral("Batiprix/");
        m_target = m_folders.data() + QStringLiteral("bases/");
        QDir().mkpath(m_target);
        fixture::writeLibrary(m_library);
    }
    // The materials converted into "work.kzb" of the database folder.
    MaterialsResult convert()
    {
        return convertMaterials(m_library, m_target, QStringLiteral("work.kzb"), m_report);
    }

    TestFolders m_folders;
    QString m_library;
    QString m_target;
    QStringList m_log;
    ConversionReport m_report{[](const QString &) {}, [this](const QString &line) { m_log << line; }};
};

} // namespace kz::pricelib

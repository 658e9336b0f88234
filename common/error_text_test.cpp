#include "error_text.h"

#include "message_table.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace kz;

TEST(ErrorText, AFailedFileOperationIsNumberedAndToldByTheSystem)
{
    const QString before = msg(2536);
    setMessageForTests(2536, QStringLiteral("Erreur N°"));
    const struct {
        int systemError;
        const char *shown;
    } cases[] = {
        {ENOENT, "Erreur N°000053"}, {EACCES, "Erreur N°000070"}, {EPERM, "Erreur N°000070"},
        {EROFS, "Erreur N°000070"},  {EISDIR, "Erreur N°000075"}, {ENOSPC, "Erreur N°000075"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.systemError);
        const QString details = fileErrorDetails(c.systemError);
        EXPECT_EQ(details, QString::fromUtf8(c.shown) + QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(c.systemError)));
    }
    setMessageForTests(2536, before);
}

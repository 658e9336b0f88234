#include "zip_result.h"

#include <gtest/gtest.h>

using namespace kz::zip;

namespace {

QString numbered(int number)
{
    return QStringLiteral("<%1>").arg(number);
}

} // namespace

TEST(ZipResult, WriteCodesReadAsTheirMessages)
{
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {0, ""},
        {4, "<5234>"},
        {8, "<4633>"},
        {11, "<3451>"},
        {21, "<6618>"},
        {99, "<2536>99 <5032>"},
        {1, "<2536>1 <5032>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(writeResultText(WriteResult(c.code), numbered), QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(writeResultText(WriteResult::ArchiveInvalid, numbered).startsWith("ZIP file structure invalid"));
}

TEST(ZipResult, ReadCodesReadAsTheirMessages)
{
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {0, ""},
        {2, "<2902>"},
        {3, "<6163>"},
        {4, "<5233>"},
        {5, "<5233>"},
        {28, "<2489> \r\n<6678>"},
        {29, "<3362>"},
        {42, "<4126>"},
        {43, "<2536>43 <5032>"},
        {50, "<2205>"},
        {51, "<2536>51 <5032>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(readResultText(ReadResult(c.code), numbered), QString::fromUtf8(c.text));
    }
}

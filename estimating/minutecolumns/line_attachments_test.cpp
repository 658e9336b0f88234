// A line's text and sheet share its attachment field: each is stored, taken
// back and removed byte for byte without touching the other, and the marker
// of FreeField follows what the field holds.

#include "line_attachments.h"

#include "common/message_table.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

const QByteArray kText("PK\x03\x04 a document, stored as it is \x00\xff", 38);
// The length is given because the text holds a zero byte, at which a plain literal would end: 7
// characters, 2 for the line break and 3 bytes make 12.
const QByteArray kSheet("a sheet\r\n\x00\x01\x02", 12);

// Stands for a stored line: store and remove write field and freeField back together, as a marker
// is only valid for its own field. Ten blanks make index 8 readable from the start.
struct Line
{
    db::Value field;
    QString freeField = QStringLiteral("          ");
    QChar mark() const { return freeField.at(kAttachmentMark); }
};

// ASSERT_TRUE needs a void function and leaves only this helper, so the test itself goes on after
// a failure here.
void store(Line &line, AttachmentKind kind, const QByteArray &bytes, bool feeds = false)
{
    QString error;
    const std::optional<StoredAttachments> stored =
        StoreLineAttachment(line.field, line.freeField, kind, bytes, feeds, &error);
    ASSERT_TRUE(stored) << error.toStdString();
    line.field = stored->field;
    line.freeField = stored->freeField;
}

// False with no error means there was nothing of that kind; a failed rewrite also trips the
// expectation on the error text.
bool remove(Line &line, AttachmentKind kind)
{
    QString error;
    const std::optional<StoredAttachments> stored = RemoveLineAttachment(line.field, line.freeField, kind, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (!stored)
        return false;
    line.field = stored->field;
    line.freeField = stored->freeField;
    return true;
}

std::optional<QByteArray> extract(const Line &line, AttachmentKind kind)
{
    return ExtractLineAttachment(line.field, line.freeField, kind);
}

TEST(LineAttachmentsTest, TextAndSheetKeepEachOtherAndTheMarkerFollows)
{
    Line line;
    store(line, AttachmentKind::Document, kText);
    EXPECT_EQ(line.mark(), u'W');
    store(line, AttachmentKind::Sheet, kSheet, true);
    EXPECT_EQ(line.mark(), u'Y');
    EXPECT_EQ(extract(line, AttachmentKind::Document), kText);
    EXPECT_EQ(extract(line, AttachmentKind::Sheet), kSheet);

    // The text changed: the sheet and its feeding stay.
    const QByteArray changed = kText + "more";
    // feeds is left false here, yet the marker stays "Y": for a document the flag comes from the
    // old marker.
    store(line, AttachmentKind::Document, changed);
    EXPECT_EQ(line.mark(), u'Y');
    EXPECT_EQ(extract(line, AttachmentKind::Sheet), kSheet);

    ASSERT_TRUE(remove(line, AttachmentKind::Document));
    EXPECT_EQ(line.mark(), u'V');
    EXPECT_FALSE(extract(line, AttachmentKind::Document));
    EXPECT_EQ(extract(line, AttachmentKind::Sheet), kSheet);
    EXPECT_FALSE(remove(line, AttachmentKind::Document)) << "nothing of that kind to remove";

    store(line, AttachmentKind::Document, kText);
    EXPECT_EQ(line.mark(), u'Y');
    // Without its sheet the line has nothing to feed from, so "Y" falls to "W".
    ASSERT_TRUE(remove(line, AttachmentKind::Sheet));
    EXPECT_EQ(line.mark(), u'W');
    EXPECT_EQ(extract(line, AttachmentKind::Document), kText);
    ASSERT_TRUE(remove(line, AttachmentKind::Document));
    EXPECT_EQ(line.mark(), u' ');
    EXPECT_TRUE(line.field.isNull()) << "an empty field holds nothing";
    EXPECT_EQ(line.freeField, QStringLiteral("          ")) << "only the marker changed";
}

TEST(LineAttachmentsTest, AnUnreadableOrRefusedLineGivesNothingAndSaysWhy)
{
    // Both markers say "W" at index 8, so neither case ends early as a line without a document.
    // The first fails when the zip is read; the second is refused for the "T" at index 3 before
    // its field is read.
    const struct
    {
        const char *name;
        Line line;
    } cases[] = {
        {"field that is no zip", {db::Value(QByteArray("not a zip at all")), QStringLiteral("        W ")}},
        {"line of a composed article", {db::Value(), QStringLiteral("   T    W ")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(ExtractLineAttachment(c.line.field, c.line.freeField, AttachmentKind::Document, &error));
        EXPECT_EQ(error, msg(3310));
    }
}

} // namespace
} // namespace kz

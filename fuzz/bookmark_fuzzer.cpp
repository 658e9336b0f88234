// The bookmark slots of an estimate's text options: whatever a file holds in
// "Bookmark00" to "Bookmark24" (one slot a line of the input) reads as a
// stamp and a list text, never a crash; the list text keeps its bound.
#include "estimating/estimate/bookmark_slots.h"
#include "fuzz/fuzz_support.h"

#include <cmath>

using namespace kz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList texts = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    for (qsizetype slot = 0; slot < texts.size() && slot < 25; ++slot) {
        const QString text = bookmarkSlotAsRead(texts[slot]);
        const double stamp = bookmarkStamp(text);
        KZ_FUZZ_CHECK(std::isfinite(stamp));
        const QString shown = bookmarkDisplayText(text);
        KZ_FUZZ_CHECK(shown.size() <= 255);
        // Reading a slot as read changes nothing more.
        KZ_FUZZ_CHECK(bookmarkSlotAsRead(text) == text);
    }
    return 0;
}

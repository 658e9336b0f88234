#include "page_text.h"

#include <QFile>

#include <array>
#include <cmath>

namespace kz {

namespace {

// The offsets of "a" to "l". With the characters "!" to "`" (none of them a
// code letter) the first five cover every byte: "a" 0x21-0x60 as they are,
// "b" 0x00-0x3f, "c" 0x40-0x7f, "d" 0x80-0xbf, "e" 0xc0-0xff.
constexpr std::array<int, 12> kOffsets{0x00, 0xdf, 0x1f, 0x5f, 0x9f, 0x10, 0x30, 0x50, 0x70, 0x90, 0xb0, 0xd0};

// Walks a text in blocks: the byte after a code letter is written with the
// letter's offset, and is then looked at as a code letter in its turn.
class Decoder
{
public:
    void feed(const char *data, qsizetype size, QByteArray &out)
    {
        // At most one byte a character: written through a pointer, trimmed after.
        const qsizetype start = out.size();
        out.resize(start + size);
        char *to = out.data() + start;
        const auto &offsets = offsetTable();
        for (qsizetype n = 0; n < size; ++n) {
            const unsigned char byte = static_cast<unsigned char>(data[n]);
            if (m_pending >= 0)
                *to++ = char((byte + m_pending) & 0xff);
            m_pending = offsets[byte];
        }
        out.resize(to - out.constData());
    }

    int pending() const { return m_pending; }
    void setPending(int pending) { m_pending = pending; }

private:
    // The offset of every character, -1 for those that are no code letter.
    static const std::array<int, 256> &offsetTable()
    {
        static const std::array<int, 256> table = [] {
            std::array<int, 256> offsets{};
            for (int c = 0; c < 256; ++c)
                offsets[std::size_t(c)] = pageTextOffset(char(c));
            return offsets;
        }();
        return table;
    }

    int m_pending = -1;
};

} // namespace

int pageTextOffset(char letter)
{
    return letter >= 'a' && letter <= 'l' ? kOffsets[std::size_t(letter - 'a')] : -1;
}

QByteArray decodePageText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() / 2);
    Decoder decoder;
    decoder.feed(text.constData(), text.size(), out);
    return out;
}

QByteArray PageTextDecoder::feed(const char *data, qsizetype size)
{
    QByteArray out;
    Decoder decoder;
    decoder.setPending(m_pending);
    decoder.feed(data, size, out);
    m_pending = decoder.pending();
    return out;
}

bool decodePageTextFile(const QString &source, const QString &target, const std::function<void()> &advance)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    if (QFile::exists(target))
        QFile::remove(target);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 total = in.size();
    const qint64 every = std::max<qint64>(1, std::llround(double(total) / 52.0));
    qint64 position = 0;
    Decoder decoder;
    QByteArray bytes;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty())
            return false;
        bytes.clear();
        decoder.feed(block.constData(), block.size(), bytes);
        if (out.write(bytes) != bytes.size())
            return false;
        if (advance) {
            const qint64 before = position / every;
            position += block.size();
            for (qint64 n = before; n < position / every; ++n)
                advance();
        }
    }
    // What is still buffered may not fit on the disk either.
    return out.flush() && out.error() == QFileDevice::NoError;
}

} // namespace kz

#pragma once
// The ASCII stage "KZ-ASCII.TMP" of the TEMP folder: every source of the
// file converter, whatever its kind, copied into fixed-length text records,
// one per source line, record or table row. The converter's preview shows
// its records and the import runner cuts the fields out of them by
// character positions.
//
// File layout: record n (from 1) starts at byte (n - 1) x (L + 4); bytes 0-1
// hold 8 (a text value), bytes 2-3 the length L (both 16-bit little-endian),
// then L characters of one byte each (Windows-1252), blank-padded. L + 4 is
// at most 32767.
//
// Character layout by kind: fixed-column lines and fixed-length records keep
// the source's positions; separated lines and tables put field k (from 0) at
// characters k x W + 1 to (k + 1) x W, W being the field width (50, or 250
// with the second column slot choice).
//
// The build runs in the caller's thread; the observer shows the counter,
// lets pending events run and answers whether the user cancelled. A failed
// or cancelled build leaves no stage file.

#include "conversion_definition.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace kz::maint {

// TempPath + "KZ-ASCII.TMP".
QString asciiStagePath();

inline constexpr int kLargestStageRecord = 32767 - 4;

// The field width W for a column slot choice.
inline int stageFieldWidth(int columnSlotChoice) { return columnSlotChoice == 1 ? 250 : 50; }

// What the stage needs of the converter's values.
struct StageRequest
{
    QString sourceFolder;   // ends with the folder separator
    QString sourceFileName; // the file, or the table of a database source
    int sourceKind = FixedColumnLines;
    int separatorCode = 0;
    int recordLength = 0;  // fixed-length records
    int columnSlotChoice = 0;
    bool fromRun = false;  // the run rebuilds the stage: no closing information
    QString stagePath;     // empty: asciiStagePath()
};

// What the window of the stage does for the build.
class StageObserver
{
public:
    virtual ~StageObserver() = default;
    // Called before every tenth record and once at the end with the count
    // written, and with 0 while a reader program works: shows it and lets
    // pending events run. True when the user asked to cancel.
    virtual bool progress(int records) = 0;
    // What a chooser asks for.
    enum class Choice { Sheet, Table, DataSource };
    // Lets the user pick one of `entries`: its position, -1 when confirmed
    // without a choice, -2 when cancelled.
    virtual int choose(Choice what, const QStringList &entries) = 0;
    // A message for the user (warning or information icon).
    virtual void warn(const QString &text) = 0;
    virtual void inform(const QString &text) = 0;
};

struct StageOutcome
{
    bool failed = false;   // failed or cancelled: no stage file
    bool cancelled = false;
    int recordLength = 0;  // L; on failure the value the caller had before
    int count = 0;         // records written
};

// Builds the stage for `request`. `previousRecordLength` is given back on
// failure. Messages reach the user through the observer.
StageOutcome buildAsciiStage(const StageRequest &request, StageObserver &observer, int previousRecordLength);

// Reads records of a stage file (mapped, any order).
class AsciiStageReader
{
public:
    AsciiStageReader() = default;
    ~AsciiStageReader();
    AsciiStageReader(const AsciiStageReader &) = delete;
    AsciiStageReader &operator=(const AsciiStageReader &) = delete;

    // Opens the stage; false when the file cannot be read or its first
    // record does not hold a text value of a plausible length, or its size
    // is not a whole number of records. An empty file opens with 0 records.
    bool open(const QString &path = asciiStagePath());
    void close();

    int recordLength() const { return m_length; }
    int count() const { return m_count; }
    // Record n (1 to count()): its L bytes, or nothing when out of range.
    QByteArray recordBytes(int n) const;
    // The same as text.
    QString record(int n) const;

private:
    std::unique_ptr<QFile> m_file;
    const uchar *m_data = nullptr;
    int m_length = 0;
    int m_count = 0;
};

} // namespace kz::maint

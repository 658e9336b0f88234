/*
 * Turns an engine number into the class that callers branch on. An Error keeps only the number and
 * its text; errorClass() works the class out on each call through errorClassOf(), which searches
 * one sorted table, so a number's class is changed there alone.
 */
#include "error.h"

#include <algorithm>
#include <iterator>

namespace kz::db {

namespace {

struct NumberClass
{
    int number;
    ErrorClass errorClass;
};

// Keys must be sorted.
constexpr NumberClass kClasses[] = {
    {engine::kDuplicateKey, ErrorClass::DuplicateKey},
    {engine::kReadOnlyObject, ErrorClass::ReadOnly},
    {engine::kFileInUse, ErrorClass::Locked},
    {engine::kNotADatabase, ErrorClass::Corrupt},
    {engine::kCannotLock, ErrorClass::Locked},
    {engine::kCannotOpenForWriting, ErrorClass::ReadOnly},
    {engine::kDataChanged, ErrorClass::Locked},
    {engine::kLockedByUser, ErrorClass::Locked},
    {engine::kOpenedExclusively, ErrorClass::Locked},
};

} // namespace

// what() reads "3022: text". The description is filled in last, so a "%1" inside it stays as it
// is.
Error::Error(int number, const QString &description)
    : std::runtime_error(QStringLiteral("%1: %2").arg(number).arg(description).toStdString()),
      m_number(number), m_description(description)
{
}

ErrorClass Error::errorClass() const
{
    return errorClassOf(m_number);
}

ErrorClass errorClassOf(int number)
{
    // The binary search needs ascending numbers, so a misplaced entry stops the build.
    static_assert(std::is_sorted(std::begin(kClasses), std::end(kClasses),
                                 [](const NumberClass &a, const NumberClass &b) { return a.number < b.number; }));
    // lower_bound gives the first entry not below the number: 3046 lands on 3049, so equality is
    // tested before the class is taken, and 3046 becomes Other.
    const auto it = std::lower_bound(std::begin(kClasses), std::end(kClasses), number,
                                     [](const NumberClass &entry, int n) { return entry.number < n; });
    return it != std::end(kClasses) && it->number == number ? it->errorClass : ErrorClass::Other;
}

} // namespace kz::db

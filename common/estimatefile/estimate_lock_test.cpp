/*
 * Checks on a real temporary file that brief looks and the lock itself do not disturb each other,
 * and that a held lock refuses others until its release. Threads stand in for other programs: each
 * call opens the file anew, and flock ties a lock to that opening, so holders within one process
 * conflict as separate processes would.
 */
#include "estimate_lock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace kz {
namespace {

class EstimateLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Villa.DVZ"));
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("estimate");
    }

    // Two other programs looking at the file over and over while `body` runs;
    // returns how many of their looks saw it locked.
    template <class Body> int whileOthersLook(Body body)
    {
        std::atomic<bool> stop{false};
        std::atomic<int> seenLocked{0};
        auto look = [&] {
            while (!stop)
                if (estimateFileIsLocked(m_path))
                    ++seenLocked;
        };
        std::thread first(look), second(look);
        body();
        // Must come before the joins: both threads loop until they see it, so join would otherwise
        // never return.
        stop = true;
        first.join();
        second.join();
        return seenLocked;
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(EstimateLockTest, LooksAtAFileNobodyHoldsNeverSeeEachOtherAsItsHolder)
{
    const int seen = whileOthersLook([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    EXPECT_EQ(seen, 0);
}

TEST_F(EstimateLockTest, AWindowTakingTheLockWhileOthersLookAlwaysGetsIt)
{
    int refused = 0;
    whileOthersLook([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < until) {
            // Built anew each round, so its destructor frees the lock before the next try.
            EstimateFileLock lock;
            if (!lock.lock(m_path))
                ++refused;
        }
    });
    EXPECT_EQ(refused, 0);
}

TEST_F(EstimateLockTest, AFileHeldElsewhereIsSeenLockedAndRefusedUntilItIsReleased)
{
    EstimateFileLock holder;
    ASSERT_TRUE(holder.lock(m_path));
    EXPECT_TRUE(estimateFileIsLocked(m_path));
    EstimateFileLock other;
    // Returns only after the retry time of about a second, since the holder does not let go
    // meanwhile.
    EXPECT_FALSE(other.lock(m_path));
    EXPECT_FALSE(other.isHeld());
    holder.release();
    EXPECT_FALSE(estimateFileIsLocked(m_path));
    EXPECT_TRUE(other.lock(m_path));
    // The lock opens a file without creating it, so a missing one is refused at once.
    EXPECT_FALSE(EstimateFileLock().lock(m_dir.filePath(QStringLiteral("absent.DVZ"))));
}

} // namespace
} // namespace kz

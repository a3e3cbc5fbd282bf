// Writes from the worker and the GUI thread at the same time: each call's
// text reaches the file whole, and each thread's texts keep their order.
#include "LogFixture.h"

#include <QList>

#include <thread>

namespace {

using ConcurrentWriteTest = LogDirTest;

constexpr int kLinesPerThread = 400;

// Long enough that an unserialised write would be split by the other's.
QByteArray lineOf(char thread, int index) {
    return QByteArray(1, thread) + ' ' + QByteArray::number(index) + ' ' + QByteArray(300, thread) +
           "\r\n";
}

TEST_F(ConcurrentWriteTest, EachTextWholeAndInOrderPerThread) {
    DeviceLog log;
    switchOn(log);

    std::thread worker([&] {
        for (int i = 0; i < kLinesPerThread; ++i)
            log.Write(lineOf('W', i).constData());
    });
    std::thread gui([&] {
        for (int i = 0; i < kLinesPerThread; ++i)
            log.Write(QString::fromLatin1(lineOf('G', i)));
    });
    worker.join();
    gui.join();

    const QList<QByteArray> lines = contents().split('\n');
    ASSERT_EQ(lines.size(), 2 * kLinesPerThread + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    int next[2] = {0, 0};
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray line = lines[i] + '\n';
        ASSERT_FALSE(line.isEmpty());
        const int who = line[0] == 'W' ? 0 : 1;
        ASSERT_EQ(line, lineOf(line[0], next[who])) << "line " << i << " is not whole";
        ++next[who];
    }
    EXPECT_EQ(next[0], kLinesPerThread);
    EXPECT_EQ(next[1], kLinesPerThread);
}

} // namespace

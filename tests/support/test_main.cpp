// Shared main of every test executable: an offscreen QApplication (widget tests need one) and a
// private HOME/XDG tree so that no test reads or writes the real user's settings or data.
#include "platform/system/number_format.h"
#include "support/temp_env.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    testsupport::isolateHome();
    // The table engine leaves out the disk's time of its syncs (their order is tested through
    // its fault steps); the programs a test starts inherit it.
    qputenv("EDK_XBASE_NO_DISK_SYNC", "1");
    QApplication app(argc, argv);
    // As the programs do: tests see the number format the programs run with.
    sys::useCNumberFormat();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

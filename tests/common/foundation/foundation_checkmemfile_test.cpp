#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include "support/temp_env.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

class CheckMemFile : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    ui::ScopedUi ui;

    QString write(const QByteArray& bytes)
    {
        const QString f = dir.file(QStringLiteral("T.DBF"));
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return f;
    }
};

TEST_F(CheckMemFile, AnswersFromTheVersionByte)
{
    struct Case {
        QByteArray header;
        bool memo;
    };
    const Case cases[] = {
        {QByteArray("\x83", 1) + QByteArray(31, '\0'), true},  // dBase III with memo
        {QByteArray("\x8B", 1) + QByteArray(31, '\0'), true},  // dBase IV with memo
        {QByteArray("\xCB", 1) + QByteArray(31, '\0'), true},  // dBase IV SQL with memo
        {QByteArray("\xF5", 1) + QByteArray(31, '\0'), true},  // FoxPro with memo
        {QByteArray("\x03", 1) + QByteArray(31, '\0'), false}, // dBase III without memo
        {QByteArray("\x30", 1) + QByteArray(31, '\0'), false}, // Visual FoxPro without memo
        // Visual FoxPro with the memo flag in its table flags (byte 28), as the engine writes
        {QByteArray("\x30", 1) + QByteArray(27, '\0') + "\x02" + QByteArray(3, '\0'), true},
        {QByteArray("\x31", 1) + QByteArray(27, '\0') + "\x03" + QByteArray(3, '\0'), true},
        {QByteArray("\x30", 1) + QByteArray(27, '\0') + "\x01" + QByteArray(3, '\0'), false},
        {QByteArray("\x04", 1) + QByteArray(31, '\0'), false}, // dBase 7
        {QByteArray("\xF5", 1), true},                         // header shorter than 32 bytes
        {QByteArray(), false},                                 // empty file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CHECKMEMFILE(testsupport::context(), nullptr, write(c.header)), c.memo)
            << c.header.toHex().constData();
    }
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(CheckMemFile, MissingFileIsToldAndAnswersFalse)
{
    const QString f = dir.file(QStringLiteral("FEHLT.DBF"));
    EXPECT_FALSE(CHECKMEMFILE(testsupport::context(), nullptr, f));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("Datei-Öffnungs-Fehler !")));
    EXPECT_TRUE(ui->boxes[0].text.contains(f));
}

} // namespace

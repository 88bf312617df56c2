// The program's own files keep the disk's order through one helper (xbase::putFileInPlace and
// removeFileDurably): a file put in place is written beside, brought to the disk, renamed over
// the old one and its folder's names brought to the disk; a removal is on the disk once it says
// so. Each step failing, and the undo of a failed step failing too, leaves the old file (or,
// once the rename was done, the whole new one) and reports the failure, naming the file.
#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/durable_files.h"
#include "platform/xbase/fault.h"
#include "support/run_context.h"

#include "../../platform/xbase/table_test_util.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace edk;

namespace
{

QByteArray inhalt(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

void schreiben(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

std::string lokal(const QString& p)
{
    return QFile::encodeName(p).toStdString();
}

using Haken = table_test::ScopedFaultHook;

// One run of a writer over `ziel` in a fresh folder: what stood there before (empty: nothing),
// what it leaves when done (empty: nothing), the fault steps it goes through in their order
// ({beside}, {ziel} and {ordner} stand for the paths), and whether it tells its failure by a
// box (else through the FileStepFailure it fills).
struct Lauf {
    const char* name;
    QByteArray vorher, nachher;
    std::vector<std::string> schritte;
    bool kasten;
    std::function<bool(const QString& quelle, const QString& ziel, xbase::FileStepFailure& f)> lauf;
};

const Lauf kLaeufe[] = {
    {"a task table saved over the old one (DATEI_ERSETZEN)",
     "ALT",
     "NEU 12345",
     {"replace.write:{beside}", "replace.sync:{beside}", "replace.rename:{ziel}",
      "swap.sync:{ordner}"},
     true,
     [](const QString&, const QString& ziel, xbase::FileStepFailure&) {
         return DATEI_ERSETZEN(testsupport::context(), nullptr, "NEU 12345", ziel);
     }},
    {"a copy over a file (dateiKopieren)",
     "ALT",
     "NEU 12345",
     {"copy.write:{beside}", "copy.sync:{beside}", "copy.rename:{ziel}", "swap.sync:{ordner}"},
     false,
     [](const QString& quelle, const QString& ziel, xbase::FileStepFailure& f) {
         return dateiKopieren(quelle, ziel, true, &f);
     }},
    {"a copy under a new name (dateiKopieren)",
     "",
     "NEU 12345",
     {"copy.write:{beside}", "copy.sync:{beside}", "copy.rename:{ziel}", "swap.sync:{ordner}"},
     false,
     [](const QString& quelle, const QString& ziel, xbase::FileStepFailure& f) {
         return dateiKopieren(quelle, ziel, false, &f);
     }},
    {"a removal (dateiEntfernen)",
     "ALT",
     "",
     {"tasktable.remove:{ziel}", "swap.sync:{ordner}"},
     false,
     [](const QString&, const QString& ziel, xbase::FileStepFailure& f) {
         return dateiEntfernen(ziel, "tasktable", &f);
     }},
};

class DateienSicher : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    QString ordner, quelle, ziel, beside;

    void SetUp() override
    {
        ordner = dir.file("daten");
        quelle = dir.file("quelle.TAB");
        ziel = ordner + "/24SO1GP1_P_1_Abel@AV1.TAB";
        beside = arbeitsname(ziel);
    }

    // The folder as the run finds it.
    void anlegen(const Lauf& l)
    {
        QDir(ordner).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(ordner));
        schreiben(quelle, "NEU 12345");
        if (!l.vorher.isEmpty())
            schreiben(ziel, l.vorher);
        ui->boxes.clear();
    }

    std::string schritt(std::string s) const
    {
        for (const auto& [platz, pfad] : {std::pair<std::string, QString>{"{beside}", beside},
                                          {"{ziel}", ziel},
                                          {"{ordner}", ordner}})
            if (const size_t at = s.find(platz); at != std::string::npos)
                s.replace(at, platz.size(), lokal(pfad));
        return s;
    }

    QByteArray stand() const { return QFileInfo::exists(ziel) ? inhalt(ziel) : QByteArray(); }
};

} // namespace

// A run that succeeds goes through each step in the disk's order: the new bytes on the disk
// before the rename, the rename on the disk (the folder's sync) before it says done.
TEST_F(DateienSicher, EveryWriterBringsItsFileAndItsNameToTheDiskBeforeItSaysDone)
{
    for (const Lauf& l : kLaeufe) {
        SCOPED_TRACE(l.name);
        anlegen(l);
        std::vector<std::string> gesehen;
        bool ok = false;
        {
            Haken h([&](std::string_view s) {
                gesehen.emplace_back(s);
                return false;
            });
            xbase::FileStepFailure f;
            ok = l.lauf(quelle, ziel, f);
        }
        EXPECT_TRUE(ok) << ui->log().join("\n").toStdString();
        std::vector<std::string> erwartet;
        for (const std::string& s : l.schritte)
            erwartet.push_back(schritt(s));
        EXPECT_EQ(gesehen, erwartet);
        EXPECT_EQ(stand(), l.nachher);
        EXPECT_FALSE(QFileInfo::exists(beside));
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
    }
}

// Each step failing, alone and with the removal of the file beside failing after it: the run
// says false; before the rename the old file stands and nothing is left beside it (or the file
// left is named), after it the whole new file stands; the failure names the file and why.
TEST_F(DateienSicher, EachStepFailingAndItsUndoFailingLeaveTheOldFileOrTheWholeNewOneAndSaySo)
{
    for (const Lauf& l : kLaeufe)
        for (size_t k = 0; k < l.schritte.size(); ++k)
            for (const bool undoFails : {false, true}) {
                const std::string fails = schritt(l.schritte[k]);
                SCOPED_TRACE(std::string(l.name) + ", " + fails +
                             (undoFails ? ", its undo failing" : ""));
                anlegen(l);
                const std::string undo =
                    schritt(l.schritte[0].substr(0, l.schritte[0].find('.')) + ".remove:{beside}");
                xbase::FileStepFailure f;
                bool ok = true;
                {
                    Haken h(
                        [&](std::string_view s) { return s == fails || (undoFails && s == undo); });
                    ok = l.lauf(quelle, ziel, f);
                }
                EXPECT_FALSE(ok);
                const bool umbenannt = l.schritte[k].starts_with("swap.sync");
                EXPECT_EQ(stand(), umbenannt ? l.nachher : l.vorher);
                const bool vorDemUmbenennen = !umbenannt && l.schritte.size() > 2 && k > 0;
                const bool bleibt = undoFails && vorDemUmbenennen;
                EXPECT_EQ(QFileInfo::exists(beside), bleibt);
                if (l.kasten) {
                    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join("\n").toStdString();
                    const QString text = ui->boxes[0].text;
                    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(ziel)))
                        << text.toStdString();
                    EXPECT_EQ(text.contains(QDir::toNativeSeparators(beside)), bleibt)
                        << text.toStdString();
                } else {
                    EXPECT_EQ(f.leftover, bleibt ? lokal(beside) : std::string());
                    EXPECT_EQ(f.step, fails.substr(0, fails.find(':')));
                    EXPECT_FALSE(dateiSchrittText(f).isEmpty());
                    EXPECT_TRUE(dateiSchrittText(f).contains(
                        QDir::toNativeSeparators(QFile::decodeName(f.path.c_str()))));
                }
            }
}

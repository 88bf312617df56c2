// Shared set-up of certdesk's tests: both settings hives and a data path in a temporary folder,
// a scripted UI answering every box, and helpers that write candidate records.
#pragma once

#include "certdesk/Context.h"
#include "certdesk/Einstellungen_Druck.h"
#include "certdesk/Funktionen_Druck.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QUrl>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace certdesktest
{

using Felder = QMap<QString, QString>;

class CertdeskTest : public ::testing::Test
{
  public:
    testsupport::TempDir root;
    ui::ScopedUi ui;
    // certdesk's own run values over the test's fresh run context.
    edk::certdesk::Context kontext{testsupport::context()};
    QString daten; // the data path, ending with '/'

    void SetUp() override
    {
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        daten = root.file(QStringLiteral("DATEN")) + QLatin1Char('/');
        QDir().mkpath(daten);
        testsupport::context().settings().UserPath = daten;
    }
    void TearDown() override
    {
        tables::DATABASECLOSE(testsupport::context());
        registry::setLocations(QString(), QString());
    }

    static void set(const char* name, const QString& value, const char* hive = "HKCU")
    {
        ASSERT_TRUE(edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr,
                                            QString::fromLatin1(hive), QString(),
                                            QString::fromLatin1(name), value));
    }
    static QString get(const char* name, const char* hive = "HKCU")
    {
        return edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QString::fromLatin1(hive),
                                      QString(), QString::fromLatin1(name), false);
    }

    // An empty table of the data path from its definition.
    void tabelle(const QString& name, const tables::Structure& structure)
    {
        ASSERT_TRUE(testsupport::context().engine().create(daten + name + QStringLiteral(".DBF"),
                                                           structure, false));
    }
    // PRUEFUNG, PRUEFER and BERUFE as examdesk leaves them.
    void grundtabellen()
    {
        tabelle(QStringLiteral("PRUEFUNG"), tables::DBSTRUC_PRUEFUNG());
        tabelle(QStringLiteral("PRUEFER"), tables::DBSTRUC_PRUEFER());
        tabelle(QStringLiteral("BERUFE"), tables::DBSTRUC_BERUFE());
    }
    // Appends records to a table; returns the number of the last one.
    uint32_t saetze(const QString& name, const std::vector<Felder>& records)
    {
        auto db = testsupport::context().engine().open(daten + name + QStringLiteral(".DBF"),
                                                       tables::Share::Exclusive);
        EXPECT_TRUE(db && db->isOpen());
        for (const Felder& r : records) {
            EXPECT_TRUE(db->appendBlank());
            for (auto it = r.begin(); it != r.end(); ++it)
                EXPECT_TRUE(db->putStr(it.key(), it.value())) << it.key().toStdString();
        }
        const uint32_t n = db->recordCount();
        EXPECT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
        return n;
    }
    // The index files of PRUEFUNG the list reads.
    void indizes()
    {
        auto db = testsupport::context().engine().open(daten + QStringLiteral("PRUEFUNG.DBF"),
                                                       tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        ASSERT_TRUE(
            db->createIndex(daten + QStringLiteral("INNR.CDX"), QStringLiteral("JAHR+PNR"), {}));
        ASSERT_TRUE(db->createIndex(daten + QStringLiteral("INNRG2.CDX"),
                                    QStringLiteral("JAHR_G+PNR_G"), {}));
        EXPECT_TRUE(db->close());
    }

    QString boxes() { return ui.get().log().join(QStringLiteral("\n")); }
};

// Keeps the files certdesk hands to the desktop instead of opening them; the opener of `kontext`
// while it lives.
struct DesktopAufzeichnung : edk::shell::ShellOpener {
    QStringList dateien;
    edk::certdesk::Context& kontext;
    explicit DesktopAufzeichnung(edk::certdesk::Context& k) : kontext(k)
    {
        kontext.setzeOeffner(this);
    }
    ~DesktopAufzeichnung() override { kontext.setzeOeffner(nullptr); }
    bool openUrl(const QUrl& url) override
    {
        dateien << url.toLocalFile();
        return true;
    }
    bool startDetached(const QString&, const QStringList&, const QString&) override { return true; }
};

inline void datei(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

} // namespace certdesktest

// The state of one DBF import run (DBFIMPORT_LAUF), shared by its steps: what the run was handed,
// its counts and protocol, the replacement of the target and the row-by-row run's file lock, and
// the small steps both roads take (the protocol's writes, the failure box of a take-over that left
// the target as it was, the time index of a new record). The run's course is Lauf::lauf
// (Dbfimport_Lauf.cpp); its two roads are ganzeDatei (Dbfimport_Ganzdatei.h) and zeilenweise
// (Dbfimport_Zeilenimport.h).
#pragma once

#include "examdesk/imports/Dbf_Zeichensatz.h"
#include "examdesk/imports/Import_Schreiben.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/imports/dbf/Dbfimport_Zieltausch.h"

#include "common/foundation/Funktionen_Low_Datei.h"

#include <QString>
#include <QTimeZone>
#include <vector>

namespace edk::imports::dbflauf
{

inline const QString kHinweis = QStringLiteral("Hinweis");

struct Lauf {
    RunContext& context_;
    groups::Services& gruppen;
    const TabellenLoeschen& tabellenLoeschen;
    QWidget* w;
    const DbfLaufEingabe& in;
    DbfLaufErgebnis r;
    QString ziel, quelle, prot;
    bool fehler = false;
    bool getauscht = false; // the new table has replaced the target
    // Per chosen row (in.gewaehlt): whether its record is in the table, gone in now or there
    // already as the same candidate; only those bring their task tables along.
    std::vector<bool> genommen = std::vector<bool>(in.gewaehlt.size(), false);
    // The target replaced by a complete new table (emptying, or the whole file).
    Zieltausch tausch{context_, w, in.kandidaten,
                      in.kandidaten ? QStringLiteral("PRUEFUNG.DBF")
                                    : QStringLiteral("PRUEFER.DBF")};
    Laufsperre* sperre = nullptr; // the row-by-row run's file lock on the target, while it runs
    // The protocol r.protokoll, open over the run; flushed before every box of the run's end. Its
    // failure box waits for the user: the target's file lock goes back before it.
    Protokolldatei protDatei{context_, w};
    DbfZeichensatz zeichensatz{};                         // the code page of the file's texts
    sys::CodePage leseCodepage = sys::CodePage::Ansi1252; // the engine's reading of the file
    const QTimeZone zone = QTimeZone::systemTimeZone();   // read once for the new records' times

    bool schreiben(const QString& text) { return protDatei.schreiben(text) || schreibFehler(); }
    // Before a box that waits for the user and before others write to the protocol.
    bool protokollFlush() { return protDatei.flush() || schreibFehler(); }
    // The protocol's own box told the user which file failed and why (the lock given back
    // before it).
    bool schreibFehler()
    {
        fehler = true;
        return false;
    }

    // The time index of the new record `n` of `db`: its day (DATUM, else today), the time and
    // the row, "yyyyMMdd_HHmmss_nnnnnn_00".
    QString tindex(tables::Db& db, int n);

    // The failure box of a take-over that left the target as it was.
    void nichtEingelesen(const QString& zusatz = {});

    // After the target was replaced: the main window asks whether the candidates' task tables go
    // too.
    void nachDemLeeren();

    // The key of the order that finds duplicates in the target.
    QString doppelSchluessel() const;

    // The records the run would take: every record of the file that is not marked as deleted
    // (the whole file), else the chosen ones; -1 when the file cannot be read.
    long long einzulesen() const;

    // The run's course: the question before emptying, the file's code page, the protocol, the
    // way back's record, one of the two roads, the closing re-index and boxes.
    void lauf();
};

} // namespace edk::imports::dbflauf

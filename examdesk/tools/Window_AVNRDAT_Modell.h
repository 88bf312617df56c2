// The change of a candidate's training-contract number (AVNR) without widgets: the two records
// as the window shows them, the pair checks with their reason texts, the task tables of the old
// number and their copies under the new one, and the transfer into a prepared record or into a
// copy appended under a number typed by hand.
//
// Every write goes under a record lock with the four PRUEFUNG indexes attached. The manual copy
// is appended, filled with the new AVNR and VRECNO and checked for uniqueness under one file lock,
// so a second record with the old number never exists and two workstations typing the same number
// cannot both succeed.
#pragma once

#include <QFileInfoList>
#include <QString>
#include <cstdint>

class QWidget;

namespace tables
{
class Db;
}

namespace edk
{
class RunContext;
}

namespace edk::groups
{
class Services;
}

namespace edk::tools
{

// One side of the window: what it shows of a record of PRUEFUNG.
struct AvnrSeite {
    uint32_t recno = 0;
    QString name, avnr, persnr, beruf; // beruf: the trade-area name, "unbekannt" outside the list
    QString jahr, jahrG;
    bool zu1 = false, zu2 = false;
    bool teil1 = false, teil2 = false; // GGW / GGW_G not empty
    bool wiederholer = false;
    uint32_t vrecno = 0;
    QString avnrGespeichert; // AVNR as stored, with its trailing blanks
};

// Reads record `recno` of the open table.
AvnrSeite leseSeite(const RunContext& context, tables::Db& db, uint32_t recno);

// The checks of a prepared new record against the old one. `neu.jahr`/`neu.jahrG` take the old
// period where the new one reads the placeholder "2000SO".
struct PaarPruefung {
    bool verweigert = false;
    QString grund; // the reason text (also carries the notes on taken-over periods)
};
PaarPruefung paarPruefen(const AvnrSeite& alt, AvnrSeite& neu);

// Why a number typed by hand cannot be used (empty: it can): trimmed it must hold no blank, at
// least 4 characters and nothing that leads out of the task-table folder.
QString avnrEingabeFehler(const QString& text);

// The task tables of the old record (name and AVNR), in the folders of both of its periods.
QFileInfoList TABELLENFIND(groups::Services& groups, const AvnrSeite& alt);
// Copies each of them to the same name under the key of the new AVNR, in its folder (a file of
// that name is overwritten); the old files stay. Returns the number of copies made.
int TABELLENCOPY(groups::Services& groups, const AvnrSeite& alt, const QString& neueAvnr);

struct UebernahmeErgebnis {
    bool geoeffnet = false; // PRUEFUNG could be opened
    bool fertig = false;    // done: nothing refused
    bool vorhanden = false; // manual path: the typed number exists already, nothing written
    // Manual path: why nobody could tell whether the typed number exists already (its order or
    // a record could not be read); nothing written. Empty when the lookup answered.
    QString ungeprueft;
    bool angehaengt = true; // manual path: false when no record could be appended
    bool teil1 = false, teil2 = false;
    uint32_t neuerSatz = 0;
    QString persnr, tindex; // of the old record, as stored
};

// The transfer. `manuell`: a full copy of the old record under `neueAvnr` is appended (its ZU1
// and ZU2 cleared); otherwise the part sets chosen by `teil1`/`teil2` go into `neuerSatz`. The
// old record is closed (ZU1, ZU2) when a copy was made.
UebernahmeErgebnis uebernehmen(RunContext& context, QWidget* owner, uint32_t alterSatz,
                               uint32_t neuerSatz, bool manuell, const QString& neueAvnr,
                               bool teil1, bool teil2);

// The text of the closing "Hinweis" (`alt`/`neu` above 0 name both records in the part lines).
QString abschlussText(bool teil1, bool teil2, int tabellen, uint32_t alt = 0, uint32_t neu = 0);

// Points only: the part sets chosen by `teil1`/`teil2` go from `alterSatz` into `neuerSatz`
// under record locks; VRECNO, ZU1 and ZU2 of both records stay as they are.
UebernahmeErgebnis punkteUebernehmen(RunContext& context, QWidget* owner, uint32_t alterSatz,
                                     uint32_t neuerSatz, bool teil1, bool teil2);

// The stem of a personal number: its trimmed text up to and including the last "_", the whole
// trimmed text when it has none.
QString persnrStamm(const QString& persnr);

// Linking a later record to the chain of `alterSatz`.
struct Verknuepfung {
    enum class Stand {
        NichtGeoeffnet,  // PRUEFUNG could not be opened
        SchonVerkoppelt, // the later record's VRECNO names the old record
        FalscheReihe,    // the old record's number is not below the later one's
        Bereit,          // may be linked
    };
    Stand stand = Stand::NichtGeoeffnet;
    AvnrSeite unten; // the later record as read
};
Verknuepfung verknuepfungPruefen(RunContext& context, uint32_t alterSatz, uint32_t untererSatz);

struct VerknuepfungsErgebnis {
    bool geschrieben = false;
    bool gesperrt = false;  // the record lock was refused: nothing written
    QString persnr, tindex; // the later record's values afterwards
};
// Gives the later record the chain's personal number (when its stem differs; an empty stem
// counts as differing) and the chain's time index, both numbered with the chain's length n
// (three and two digits), under the record lock.
VerknuepfungsErgebnis verknuepfen(RunContext& context, QWidget* owner, uint32_t alterSatz,
                                  uint32_t untererSatz);

} // namespace edk::tools

// One person's records of PRUEFUNG under one personal number and one time index: the records
// that the chain check links to one record, listed in chain order, then written with
// "F" + core + "_" + three-digit position, the base time index's 22-character stem + "_" +
// two-digit position, and the record number of the row before as VRECNO.
//
// The rows of the list hold nine texts: NAME, AVNR and PERSNR trimmed, JAHR and JAHR_G as
// stored, the last character of WH, the record number, VRECNO and TINDEX as stored.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::tools
{

enum PersnrSpalte {
    PS_NAME,
    PS_AVNR,
    PS_PERSNR,
    PS_JAHR,
    PS_JAHRG,
    PS_WH,
    PS_RECNO,
    PS_VRECNO,
    PS_TINDEX,
    PS_ANZAHL
};

// The proposed core for a row's "Pers.Nr." and "AVNr.". `alleRegeln` false applies only the
// first two rules (as the prefill does): AVNR when the number continues a source letter with
// the AVNR; with the rules of a click also the number without letter and "_nnn" suffix.
QString kernVorschlag(const QString& persnr, const QString& avnr, bool avnrUebernehmen,
                      bool alleRegeln);

// The text of the confirmation question.
QString bestaetigungsText(const QString& kern, bool nurZeitindex);

// PERSNR holds 50 characters; a list of more than 100 rows runs out of two-digit suffixes.
constexpr int kPersnrLaenge = 50;
constexpr int kMaxZeilen = 100;

class PersnrModell
{
  public:
    enum class Stand { Leer, KeinEintrag, NichtGeoeffnet, Gefuellt };

    // Runs the chain check for `recno` and reads the rows of its records.
    void setup(RunContext& context, QWidget* owner, uint32_t recno);

    Stand stand() const { return stand_; }
    const QList<QStringList>& zeilen() const { return zeilen_; }
    QString titel() const { return titel_; } // empty when nothing was read
    QString vorbelegung() const { return vorbelegung_; }
    bool zeitindexAbweichend() const { return abweichend_; }

    // Why the core cannot be written to these rows (empty: it can).
    QString pruefen(const QString& kern, bool nurZeitindex) const;

    struct Ergebnis {
        bool geoeffnet = false;
        QList<uint32_t> nichtGeschrieben; // records whose lock was refused
    };
    // Writes every row under its record lock and updates the rows' PERSNR/TINDEX; reports a
    // refused lock in a "Fehler" box, else closes with the "Hinweis" notice.
    Ergebnis schreiben(RunContext& context, QWidget* owner, const QString& kern, bool nurZeitindex);

  private:
    Stand stand_ = Stand::Leer;
    QList<QStringList> zeilen_;
    QString titel_, vorbelegung_;
    bool abweichend_ = false;
};

} // namespace edk::tools

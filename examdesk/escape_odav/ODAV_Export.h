// The ODAV result file: one line of 17 "|"-separated columns per listed candidate (Teil 1 or
// Teil 2), written into the exchange folder as "Ergebnis_<period>_Teil<n>[PG<group>]_<date>_
// <time>.TXT", and its protocol "Prot_ODAV_EXP_<date>_<time>.TXT", collected in memory and written
// once at the end. The last line of the file has no line end. A "|", CR or LF inside a value
// becomes a blank, so no value can shift the columns.
//
// The file is written under a working name beside it and gets its name at the end when it holds
// a line: an empty list or a run that hands over no candidate leaves no file and says so in one
// box (the protocol, when there is one, names every candidate's reason).
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class CancelToken;
class RunContext;
} // namespace edk

namespace edk::escape
{

// The default examination day of a period: 1 January of its year plus 150 days (summer) or 370
// days (winter), moved from a Saturday or Sunday to the following Monday.
QDate pruefungstag(int jahr, bool winter);
// PDATUM_G: the default day of the candidate's Teil-1 period `jahr` ("2024SO"); the null date
// when `jahr` is no period.
QDate teil1Pruefungstag(const QString& jahr);

struct OdavAuftrag {
    QString zeitraum; // "2024SO"
    bool teil2 = false;
    QString gruppe; // trimmed; empty: all groups
    QDate pruefdatum;
    bool avnr = false;     // CHK2: the contract number from AVNR, else BETRNR + birth date
    bool zerlegen = false; // CHK5 (only with avnr)
    int l1 = 4, l2 = 2;
    std::vector<int> liste; // record numbers in PRUEFUNG (ALIST_)
};

struct OdavErgebnis {
    bool dateiAngelegt = false; // the result file stands (it holds a candidate)
    bool dateiFehler = false;   // a line could not be written: the file was removed
    QString datei;              // the result file, full path
    QString protokoll;          // the protocol, full path (written or not)
    bool protokollGeschrieben = false;
    int geschrieben = 0;
    bool abgebrochen = false;
};

// The contract-number column; `kurz` is set when a split AVNR was too short.
QString odavVtnr(const OdavAuftrag& a, const QString& avnr, const QString& betrnr,
                 const QDate& gebdatum, bool* kurz = nullptr);
// A value as the file may hold it: "|", CR and LF become blanks.
QString odavWert(const QString& v);
// The result file's name for a run started at `zeit`; the group is cleaned for a file name.
QString odavDateiname(const OdavAuftrag& a, const QDateTime& zeit);

// HOLEDATEN: the record numbers of the candidates of `zeitraum` (JAHR, or JAHR_G for Teil 2)
// and of the installation's trade area, in examination-number order, optionally of one group
// (compared exactly, trimmed). False when the candidate table cannot be opened.
bool odavListe(RunContext& context, const QString& zeitraum, bool teil2, const QString& gruppe,
               std::vector<int>& liste);

// The run (PSHOK of the ODAV window). `pump` lets pending window events run once per candidate.
// The run takes back a request `abbruch` holds from before, stops before its next candidate once
// it is raised (by the window, or here by a candidate whose results cannot be read) and takes it
// back at its end. Without a token the run has one of its own.
OdavErgebnis ODAVLAUF(RunContext& context, QWidget* owner, const OdavAuftrag& a,
                      const std::function<void()>& pump = {}, CancelToken* abbruch = nullptr);

} // namespace edk::escape

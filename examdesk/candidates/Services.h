// What the candidates area offers to the other areas: the call-backs its windows look up on
// their owner (a capture window, the contract-number change, the database tools implement them),
// and the services through which other areas open its windows (the repeat-examination dialog,
// the pick list, the examiner sets, the note window) or reload its list. The program's
// implementation of the services lives with the composition root; tests hand in a stand-in. A
// window or run that takes a null pointer skips the dialog and reports the candidate as not
// handled.
#pragma once

#include "common/tables/Prueferset.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace edk::candidates
{

// Call-backs: a candidate window looks for each interface below on its owner with dynamic_cast
// and calls it only when the owner implements it (no interface = no call). Each interface
// carries one member, so that an owner offers exactly what it has.

// The kind of the window that opened the candidate list in pick mode: "GP1" (Teil-1 capture),
// "GP2" (Teil-2 capture) or "AVNRWechsel" (contract-number change).
class HasFenster
{
  public:
    virtual ~HasFenster() = default;
    virtual QString FENSTER() const = 0;
};

// Pick from a capture window: the period of the picked row ("2024SO").
class HasUpdateZeit
{
  public:
    virtual ~HasUpdateZeit() = default;
    virtual void UPDATEZEIT(const QString& period) = 0;
};

// Pick from a capture window: the exam number of the picked row, as listed.
class HasUpdateSle2
{
  public:
    virtual ~HasUpdateSle2() = default;
    virtual void UPDATESLE2(const QString& examNumber) = 0;
};

// Pick from a capture window: the record number of the picked row, as text.
class HasSuchRecno
{
  public:
    virtual ~HasSuchRecno() = default;
    virtual void SUCHRECNO(const QString& recordNumber) = 0;
};

// Pick from the contract-number change window: {name, contract number, record number}.
class HasUpdate1
{
  public:
    virtual ~HasUpdate1() = default;
    virtual void UPDATE1(const QStringList& nameAvnrRecno) = 0;
};

// The note window after each save: the combined length of note and link (0 hides the marker).
class HasMachrot
{
  public:
    virtual ~HasMachrot() = default;
    virtual void MACHROT(int length) = 0;
};

// The examiner-set list in pick mode: the members of the picked set key.
class HasUpdateSet
{
  public:
    virtual ~HasUpdateSet() = default;
    virtual void UPDATESET(const tables::SetPruefer& members) = 0;
};

// A "?" typed into a set-key field (SLEFRAGEZEICHEN) calls PSHSET(true) on the field's window.
class HasPshSet
{
  public:
    virtual ~HasPshSet() = default;
    virtual void PSHSET(bool list) = 0;
};

// ---- the candidate list as its neighbours call it ------------------------------------------

// One list row: eleven texts in column order ALPHA, JAHR, PRNR, NAME, PGRP, WH, TEIL, OK, AVNR,
// BERUF, RECNO (the record number as digits; "0" for the placeholder row "kein Eintrag").
using ListenZeile = QStringList;

// What the database tools and the interface chooser call on the candidate window they were
// opened from (SUCH_WND implements it; find it with dynamic_cast on the owner).
class PrueflingsListe
{
  public:
    virtual ~PrueflingsListe() = default;
    // normal: true = normal mode, empty/false = pick mode; periodMode 1 all periods, 2 one year,
    // 3 one period; period "2024SO" (empty = the current period); part2; repeaters only. False
    // only when the candidate table cannot be opened.
    virtual bool SETUP(std::optional<bool> normal = std::nullopt, int periodMode = 1,
                       const QString& period = QString(), bool part2 = false,
                       bool repeaters = false) = 0;
    // Shows rows of the caller's own (an empty list leaves the view unchanged).
    virtual void FILLLISTVIEW(const std::vector<ListenZeile>& rows) = 0;
    // Shows the record number (empty text allowed) and the count.
    virtual void ZEIGLENARRAY(const QString& recordNumber, long count) = 0;
    // True when the list shows Teil 2.
    virtual bool GPTEIL() const = 0;
};

class Services
{
  public:
    virtual ~Services() = default;

    // The repeat-examination dialog (WIEDER_WND) set up for one candidate and shown modally:
    // recno the candidate's record number in PRUEFUNG, examNumber and reference as far as the
    // caller knows them, mode 1 Teil 1, 2 Teil 2, repetition the repeat count from the import
    // ("" or "0" none). Returns -1 when the set-up refused, else the dialog's result
    // (1: a repeat record was stored).
    virtual int openRepeatDialog(QWidget* owner, const QString& recno, const QString& examNumber,
                                 const QString& reference, int mode, const QString& repetition) = 0;

    // --- for escape_odav and imports ---
    // Sets the candidate window `owner` up again as it opens (its SETUP without arguments), after
    // an import started from the interface chooser took candidates over. Any other window is left.
    virtual void reloadCandidateWindow(QWidget* owner) = 0;
    // Reloads the candidate search list `list` with the candidates of Teil 2 (`part2`) or Teil 1,
    // after an import (ESCAPE, CSV) wrote them. Any other window is left.
    virtual void reloadCandidateList(QWidget* list, bool part2) = 0;

    // --- for capture and tools ---
    // The candidate list SUCH_WND in pick mode, owned by `owner` and shown modally: scope 1 all
    // periods, 3 one period; period "2024SO"; part2 the Teil-2 view. A picked row is handed to
    // the owner's call-backs (SUCHRECNO of a capture window, UPDATE1 of the contract-number
    // change).
    virtual void pickCandidate(QWidget* owner, int scope, const QString& period, bool part2) = 0;
    // The examiner-set list SET_WND, shown modally; a choice calls back the owner's UPDATESET.
    virtual void openExaminerSets(QWidget* owner) = 0;
    // The note window MEMO_WND for the candidate of record `recno`, shown modally.
    virtual void openNote(QWidget* owner, int recno) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::candidates

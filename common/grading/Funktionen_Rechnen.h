// The grading module: everything the capture windows, lists, exports, checks and certdesk use
// of grading, in one include.
//
//   Zahl.h            number type, the one commercial rounding, number texts
//   Noten.h           NOTE, NOTETEXT, WARN, NULLTRIM, ARRAY2STRING
//   Gruppensatz.h     LIESDATEN, HOLEGESPEICHERTEWICHTUNGEN, WICHTUNGSVERGLEICH
//   Gruppe.h          HOLEGRUPPE, PRUEFGRUPPE
//   Seite.h           RECHNEARRAY, RESULT
//   Ergebnis.h        the pass/fail decision, ERGEBNIS, ERGEBNISOKIMPORT
//   Anforderungen.h   PRUEFANFORDERUNGEN
//   Matrix.h          AUSGABEMATRIX
//   Tabellenzugang.h  the record and table interfaces the table layer implements
//   Einstellungen.h   the settings grading reads, handed in by the caller
#pragma once

#include "common/grading/Anforderungen.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Matrix.h"
#include "common/grading/Noten.h"
#include "common/grading/Seite.h"
#include "common/grading/Tabellenzugang.h"
#include "common/grading/Zahl.h"

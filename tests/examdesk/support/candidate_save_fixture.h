// The candidates' save tests: a candidate table of four stored records (one with points, one
// closed in both parts, one a repeater, one with a name beyond ASCII), a form filled as a user
// types it, and the form state of a stored record as the candidate window loads it.
#pragma once

#include "examdesk/candidates/Pruefling_Speichern.h"
#include "examdesk/support/candidate_form.h"
#include "examdesk/support/candidates_fixture.h"

namespace candtest
{

class CandidateSave : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto k = kandidat;
        std::vector<candtest::Fields> recs = {
            k("1001", "Adler, Anna", "2024SO", "05", "2025WI", "01"),
            k("1002", "Berg, Bernd", "2024SO", "06", "2025WI", "02"),
            k("1003", "Cramer, Carl", "2024SO", "07", "2025WI", "03"),
            k("1004", "Weiß, Jörg", "2024SO", "08", "2025WI", "04"),
        };
        recs[0]["PP"] = "12,5";
        recs[1]["ZU1"] = "T";
        recs[1]["ZU2"] = "T";
        recs[2]["WH"] = "21";
        add("PRUEFUNG", recs);
    }

    static edk::candidates::PrueflingFormular form(const QString& avnr, const QString& name,
                                                   const QString& pnr = "20",
                                                   const QString& pnrG = "20")
    {
        return candtest::neuesFormular(avnr, name, pnr, pnrG, "2024SO", "2025WI");
    }
    // The form state of record n as the window loads it.
    edk::candidates::FormZustand loaded(uint32_t n)
    {
        tables::OPENDB(context(), "PRUEFUNG");
        tables::Db& db = *context().runTables().SERVER_PRUEFUNG;
        db.goTo(n);
        edk::candidates::FormZustand st;
        st.recno = n;
        st.cAvnr = db.str("AVNR").trimmed();
        st.cName = db.str("NAME").trimmed();
        st.cPrnr = db.str("JAHR").trimmed() + db.str("PNR").trimmed();
        st.cPrnrG = db.str("JAHR_G").trimmed() + db.str("PNR_G").trimmed();
        st.cTindex = db.str("TINDEX");
        st.geladen = tables::Satzstand(db, edk::candidates::formFelder());
        EXPECT_TRUE(db.close());
        return st;
    }
};

} // namespace candtest

// The whole-file road of the DBF import run: the whole file, as it was listed and checked, goes
// into a new table under a temporary name; its group fields are checked like the row-by-row
// road's, the records whose texts, exam numbers or repeater chains cannot come in stay out, named
// in the protocol, and the numbers the program needs are filled in. The new table replaces the
// target only when its record count checks; any failure leaves the target as it was.
#pragma once

namespace edk::imports::dbflauf
{

struct Lauf;

// The whole file into the run's target; false (after the box) when the target stays as it was.
bool ganzeDatei(Lauf& l);

} // namespace edk::imports::dbflauf

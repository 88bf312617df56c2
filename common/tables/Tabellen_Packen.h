// The one pack of a table of the data path that the runs use. The candidate table links each
// repeat to its earlier attempt by that record's number (VRECNO); a pack renumbers the records,
// so the links follow in the same swap: after the pack each kept record's link names the new
// number of the same earlier record, or 0 where that record was packed out. A table (or a file
// of the candidates' layout outside the data path) without that field is packed as it is.
#pragma once

namespace tables
{

class Db;

// Packs `db` (opened alone), bringing the candidates' repeat links along where it has them.
// False (db.lastError()) when the pack failed: then nothing of the table changed.
[[nodiscard]] bool packen(Db& db);

} // namespace tables
